[Info]
Version=1
[Data]
32;0;0;0;0;X;
