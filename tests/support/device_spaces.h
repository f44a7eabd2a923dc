// The memory spaces the driver passes to cgzep18 for a ZEP18F452, as
// "-PMS" options: the access bank, the banks and the code classes.
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string> &zep18f452Spaces()
{
    static const std::vector<std::string> spaces = {
        "-PMS0:code:0@CODE=00h-07FFFh",          "-PMS0:code:0@CONST=00h-07FFFh",
        "-PMS0:code:0@SMALLCONST=0600h-06FFhx122", "-PMS0:code:0@MEDIUMCONST=0600h-07FFFh",
        "-PMS1:data:8@COMRAM=01h-07Fh",          "-PMS1:data:0@ABS1=00h-05FFh",
        "-PMS1:data:0@BIGRAM=01h-05FFh",         "-PMS1:data:0@RAM=080h-0FFh,0100h-01FFhx5",
        "-PMS1:data:8000@BANK0=080h-0FFh",       "-PMS1:data:10000@BANK1=0100h-01FFh",
        "-PMS1:data:20000@BANK2=0200h-02FFh",    "-PMS1:data:40000@BANK3=0300h-03FFh",
        "-PMS1:data:0@BANK4=0400h-04FFh",        "-PMS1:data:0@BANK5=0500h-05FFh",
        "-PMS1:data:0@SFR=0F80h-0FFFh",          "-PMS1:data:0@BIGSFR=0F80h-0FFFh",
    };
    return spaces;
}
