// Devices of the option-style drivers: the device kind of a device option or
// a device family pack, the programs of the installation, and the lists of
// supported devices (from deviceSupport.xml, or asked of the drivers).
#pragma once
#include <cstdint>
#include <cstdio>

struct vec_t;

// Whether arg begins with "-" and with one of the names (null-ended).
bool option_matches(const char *arg, const char *const *names);
extern const char *const cc_deviceOptions[]; // -mmcu, -mcpu, -mprocessor

// The kind (CC_KIND_*) of the name behind the first "=" of arg, or of arg
// itself when it has none.
int option_DeviceType(const char *arg);
// The kind of a -mdfp= pack directory: 2 with a "zep" sub-directory, else 8
// with a "qel" one, else 0. Without a value: message 1195, status 1.
int option_DFPType(const char *arg);

// Kinds of getDriverPath.
enum cc_driver_t {
    CC_DRIVER_QEL = 1,
    CC_DRIVER_ZEPC = 2,
    CC_DRIVER_ZEPC18 = 3,
    CC_DRIVER_QV8 = 4,
    CC_DRIVER_QV8CC = 5,
    CC_DRIVER_LMASMX = 6,
    CC_DRIVER_ZEPAS = 7,
};
// The path of the installation's program of that kind when it exists.
const char *getDriverPath(int kind);

// Device kind sets of the lists.
constexpr unsigned CC_LIST_ZEP1X = 1;
constexpr unsigned CC_LIST_ZEP18 = 2;
constexpr unsigned CC_LIST_QEL = 4;

// Lower-case names in the order found (a new vector), or null.
vec_t *getDeviceList(unsigned set);
vec_t *getDeviceListFromXML(unsigned set, const char *path);
vec_t *getDeviceListFromXMLStream(unsigned set, FILE *f);
vec_t *getDeviceListFromDrivers(unsigned set);
vec_t *getZEPDeviceList_helper(int driver);
vec_t *getQELDeviceList();
// One name a line, or four a line; frees the list.
void printDeviceList(vec_t *list, int onePerLine);
