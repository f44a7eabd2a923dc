// USB descriptor source generator: a .usb description of one or more
// devices turned into a C source of descriptor bytes and access tables.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct usb_endpoint_t {
    uint32_t number = 0;
    uint32_t direction = 0; // 0x80 in, 0 out
    uint32_t type = 0;      // 0 control, 1 isochronous, 2 bulk, 3 interrupt
    uint32_t packetSize = 0;
    uint32_t interval = 0;
    uint32_t offset = 0;
};

struct usb_function_t {
    uint32_t length = 9;
    uint32_t type = 0x21;
    uint8_t data[7] = {}; // attributes, detach time-out, transfer size, DFU version
};

struct usb_interface_t {
    std::vector<usb_endpoint_t> endpoints;
    std::vector<usb_function_t> functions;
    uint32_t identifier = 0;
    uint32_t cls = 0, subclass = 0, protocol = 0;
    uint32_t name = 0;
    uint32_t offset = 0;
};

struct usb_config_t {
    std::vector<usb_interface_t> interfaces;
    uint32_t attributes = 0x80;
    uint32_t power = 0; // units of 2 mA
    uint32_t identifier = 0;
    uint32_t name = 0;
    uint32_t totalLength = 9;
    uint32_t offset = 0;
};

struct usb_device_t {
    std::string name;
    uint32_t cls = 0, subclass = 0, protocol = 0;
    uint32_t packetSize = 64;
    uint32_t usbVersion = 0;
    uint32_t vendor = 0, product = 0, release = 0;
    uint32_t manufacturerString = 0, productString = 0, serialString = 0;
    std::vector<usb_config_t> configs;
    std::vector<std::string> strings; // an index is the 1-based position
};

// 1 on success; 0 when the input or the output cannot be opened (140).
int usb_generate(const char *input, const char *output);

// The reader's pieces, for the tests.
struct usb_reader_t {
    FILE *in = nullptr;
    const char *path = nullptr;
    uint32_t line = 0;
    std::string keyword, value;
    std::string defaultSerial;
    std::vector<usb_device_t> devices;
    usb_device_t *current = nullptr;
};
// The next keyword line into keyword and value; false at the end of the file.
bool usb_readLine(usb_reader_t &r);
// One DEVICE block, after its DEVICE line.
void usb_parseDevice(usb_reader_t &r, const std::string &name);
// The index of a text among the current device's strings, added when new.
uint32_t usb_stringIndex(usb_reader_t &r, const std::string &text);
// The whole input, then the C text of every device read.
void usb_read(usb_reader_t &r);
void usb_write(FILE *out, const std::vector<usb_device_t> &devices);
