[Data]
7;x;1;1;1;X;
