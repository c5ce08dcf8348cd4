[Info]
Version=1
[Data]
5;0;255;0;32;Green;
31;255;0;0;20;Rouge;x
