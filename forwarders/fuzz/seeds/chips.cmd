-q
--CHIP=14c500 t.c
"--chip=18f452"
