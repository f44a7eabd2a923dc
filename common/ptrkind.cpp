// The pointer-kind table.
#include "ptrkind.h"

#include "qvdebug.h"

// The rows must run without gaps, since ptr_getSize indexes with id - 1 instead of searching. The
// array is sized by PTR_END: an extra row does not compile until that constant is raised, while a
// missing one would leave a zeroed row at the end.
const ptr_kind_t qv8_pointers[PTR_END] = {
    {1, "PTR_VOID1", 1},
    {2, "PTR_VOID2", 2},
    {3, "PTR_VOID3", 3},
    {4, "PTR_BANKA_0", 1},
    {5, "PTR_BANKA_2", 1},
    {6, "PTR_BANKA_4", 1},
    {7, "PTR_BANKA_6", 1},
    {8, "PTR_BANKA_8", 1},
    {9, "PTR_BANKA_10", 1},
    {10, "PTR_BANKA_12", 1},
    {11, "PTR_BANKA_14", 1},
    {12, "PTR_BANKA_16", 1},
    {13, "PTR_BANKA_18", 1},
    {14, "PTR_BANKA_20", 1},
    {15, "PTR_BANKA_22", 1},
    {16, "PTR_BANKA_24", 1},
    {17, "PTR_BANKA_26", 1},
    {18, "PTR_BANKA_28", 1},
    {19, "PTR_BANKA_30", 1},
    {20, "PTR_BANKB_0", 1},
    {21, "PTR_BANKB_8", 1},
    {22, "PTR_BANKB_16", 1},
    {23, "PTR_BANKB_24", 1},
    {24, "PTR_CODE1b", 1},
    {25, "PTR_CODE2b", 2},
    {26, "PTR_MIXED2c", 2},
    {27, "PTR_FUNC1", 1},
    {28, "PTR_EEPROM", 1},
    {29, "PTR_ACCESS", 1},
    {30, "PTR_BANK0", 1},
    {31, "PTR_CODE1a", 1},
    {32, "PTR_CODE2a", 2},
    {33, "PTR_CODE3", 3},
    {34, "PTR_MIXED2a", 2},
    {35, "PTR_MIXED2b", 2},
    {36, "PTR_MIXED3", 3},
    {37, "PTR_FUNC2", 2},
    {38, "PTR_FUNC3", 3},
    {39, "PTR_BANKN", 2},
    {40, "PTR_BANKA_32", 1},
    {41, "PTR_BANKA_34", 1},
    {42, "PTR_BANKA_36", 1},
    {43, "PTR_BANKA_38", 1},
    {44, "PTR_BANKA_40", 1},
    {45, "PTR_BANKA_42", 1},
    {46, "PTR_BANKA_44", 1},
    {47, "PTR_BANKA_46", 1},
    {48, "PTR_BANKA_48", 1},
    {49, "PTR_BANKA_50", 1},
    {50, "PTR_BANKA_52", 1},
    {51, "PTR_BANKA_54", 1},
    {52, "PTR_BANKA_56", 1},
    {53, "PTR_BANKA_58", 1},
    {54, "PTR_BANKA_60", 1},
    {55, "PTR_BANKA_62", 1},
};

// Reads row id - 1, so id 26 takes row 25, PTR_MIXED2c, and gives 2. The range test comes first so
// that PTR_NULL or an id past PTR_END does not reach the table.
uint32_t ptr_getSize(uint32_t id)
{
    if (id < PTR_START || id > PTR_END) {
        DB_ASSERT(id >= PTR_START && id <= PTR_END);
        return 0;
    }
    DB_ASSERT(qv8_pointers[id - 1].ptr_id == id);
    return qv8_pointers[id - 1].size;
}

uint32_t ptr_voidKind(int32_t size)
{
    // The three void kinds have ids equal to their sizes, so the size itself is the id: 2 bytes
    // give PTR_VOID2.
    if (size >= 1 && size <= 3)
        return uint32_t(size);
    DB_ASSERT(size >= 1 && size <= 3);
    return 0;
}
