[Data]
 8 ; 1 ; 2 ; 3 ; 4 ; Café ; crème 
