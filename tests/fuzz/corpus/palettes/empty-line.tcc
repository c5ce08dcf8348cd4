[Info]
Version=1
[Data]
5;0;255;0;32;Green;

6;1;1;1;1;B;
