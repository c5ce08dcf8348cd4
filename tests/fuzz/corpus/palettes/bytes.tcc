[Info]
Version=1
[Data]
5;0;255;0;300;Green;
6;1;2;3;200;Nom beaucoup trop long;a;b;c
