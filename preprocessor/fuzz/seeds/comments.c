D/* kept */ x // kept too
#define C(a) a /* gone */
C(1)
