/*
 * Turns a text description of USB devices, one keyword and value per line, into C source holding
 * their descriptor bytes and the tables that point into them. usb_generate runs the two halves in
 * order: usb_read fills the reader's device list, then usb_write prints it. Each block has its own
 * parser, which pulls lines through the one shared reader until its END keyword or the end of the
 * input, so nested blocks simply continue where the outer one stopped. The reader also carries the
 * current device, whose string table collects the texts of all its blocks. Descriptor sizes are
 * counted twice, by the parsers into totalLength and by the writer into its running offset, and
 * the two counts have to agree.
 */
#include "usbconfig.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "main.h"

namespace {

// A string descriptor's length byte holds 2 × length + 2.
constexpr size_t USB_MAX_STRING = 126;

// Keywords and word values match in either case, so "Endpoint" opens the same block as "ENDPOINT".
bool is(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// A word value, compared without the blanks the value keeps after "=".
std::string word(const std::string &v)
{
    // A value of blanks alone gives the empty string; past that test a non-blank character exists,
    // so the search from the end cannot fail.
    size_t b = v.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = v.find_last_not_of(" \t");
    return v.substr(b, e - b + 1);
}

// A number in C notation; false when the text holds none.
bool number(const std::string &v, uint32_t &out)
{
    const char *s = v.c_str();
    char *end = nullptr;
    // strtoul sets errno on overflow but never clears it, so an older ERANGE would otherwise
    // reject a good number.
    errno = 0;
    // Base 0 accepts 0x1F as 31 and 010 as octal 8. Parsing stops at the first character that is
    // no digit, so "100mA" gives 100. The UINT32_MAX test below matters where long has 64 bits.
    unsigned long n = strtoul(s, &end, 0);
    if (end == s || errno == ERANGE || n > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(n);
    return true;
}

// Reports a bad value against the keyword of the current line. It doesn't stop the parsing itself;
// each caller decides what to keep.
void invalid(const usb_reader_t &r, const char *reason)
{
    alert(1236, r.keyword.c_str(), reason);
}

// Packs "major.minor" with the major number in the high byte: "2.0" gives 2 * 256 + 0 = 512, which
// the writer prints low byte first as 0x00, 0x02. `out` is untouched on failure.
bool version(const usb_reader_t &r, uint32_t &out)
{
    unsigned major = 0, minor = 0;
    if (sscanf(r.value.c_str(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255) {
        invalid(r, "expected version number");
        return false;
    }
    out = major * 256 + minor;
    return true;
}

// Reads up to three numbers separated by commas. A field that is missing or holds no number keeps
// its earlier value: "255,,1" sets cls to 255 and proto to 1 and leaves sub alone.
void classes(const usb_reader_t &r, uint32_t &cls, uint32_t &sub, uint32_t &proto)
{
    if (word(r.value).empty()) {
        invalid(r, "");
        return;
    }
    uint32_t *fields[] = {&cls, &sub, &proto};
    size_t pos = 0;
    for (uint32_t *f : fields) {
        size_t comma = r.value.find(',', pos);
        uint32_t n = 0;
        if (number(r.value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), n))
            *f = n;
        if (comma == std::string::npos)
            break;
        // When the comma was the last character, pos equals the length, which substr still
        // accepts; the field is then empty and the loop ends.
        pos = comma + 1;
    }
}

// yes gives true in `on`; false for a word that is neither.
bool yesNo(const usb_reader_t &r, bool &on)
{
    const std::string w = word(r.value);
    if (is(w, "yes") || is(w, "no")) {
        on = is(w, "yes");
        return true;
    }
    // `on` stays unset here, so callers look at it only after a true result.
    invalid(r, "expected \"yes\" or \"no\"");
    return false;
}

// Reports a keyword the current block doesn't have. The block stays open, so a keyword of an outer
// block that comes before the END line ends up here too.
void unknown(const usb_reader_t &r)
{
    alert(1235, r.keyword.c_str());
}

// Files the whole value as a string of the current device and gives its index. It isn't passed
// through word(), so blanks kept after "=" become part of the string.
uint32_t text(usb_reader_t &r)
{
    return usb_stringIndex(r, r.value);
}

// Fills one endpoint up to ENDENDPOINT. Direction is kept as the 0x80 bit that the writer ORs into
// the endpoint number: endpoint 1 with "in" becomes 0x81.
void parseEndpoint(usb_reader_t &r, usb_endpoint_t &ep)
{
    while (usb_readLine(r)) {
        uint32_t n = 0;
        if (is(r.keyword, "DIR")) {
            const std::string w = word(r.value);
            if (is(w, "in"))
                ep.direction = 0x80;
            else if (is(w, "out"))
                ep.direction = 0;
            else
                invalid(r, "expected \"in\" or \"out\"");
        } else if (is(r.keyword, "TYPE")) {
            // The numbers given here are the transfer type codes of the descriptor and also the
            // index into the writer's `types` names, so both orders must stay the same.
            const std::string w = word(r.value);
            if (is(w, "control"))
                ep.type = 0;
            else if (is(w, "iso") || is(w, "isosynchronous"))
                ep.type = 1;
            else if (is(w, "bulk"))
                ep.type = 2;
            else if (is(w, "interrupt"))
                ep.type = 3;
            else
                invalid(r, "");
        } else if (is(r.keyword, "PACKETSIZE")) {
            if (number(r.value, n)) {
                if (n > 1024)
                    invalid(r, "must be <= 1024");
                ep.packetSize = n;
            }
        } else if (is(r.keyword, "INTERVAL")) {
            if (number(r.value, n)) {
                // The descriptor has a single byte for the interval; a larger number is reported
                // and the earlier value stays.
                if (n >= 256)
                    invalid(r, "must be <= 255");
                else
                    ep.interval = n;
            }
        } else if (is(r.keyword, "ENDENDPOINT")) {
            return;
        } else {
            unknown(r);
        }
    }
}

// Fills the data bytes that follow length and type in a function descriptor: byte 0 holds the
// flags, 1 and 2 the timeout, 3 and 4 the transfer size, 5 and 6 the version, each pair low byte
// first. A timeout of 1000 (0x3E8) is stored as 0xE8, 0x03.
void parseFunction(usb_reader_t &r, usb_function_t &fn)
{
    static const struct {
        const char *keyword;
        uint8_t bit;
    } flags[] = {{"DETACH", 0x8}, {"TOLERANT", 0x4}, {"UPLOAD", 0x2}, {"DOWNLOAD", 0x1}};
    while (usb_readLine(r)) {
        bool handled = false;
        // Each flag line changes its own bit only, so the lines may come in any order: with UPLOAD
        // (0x2) set, "DETACH = yes" gives 0xA and a later "UPLOAD = no" leaves 0x8.
        for (const auto &f : flags)
            if (is(r.keyword, f.keyword)) {
                bool on = false;
                if (yesNo(r, on))
                    fn.data[0] = static_cast<uint8_t>(on ? fn.data[0] | f.bit : fn.data[0] & ~f.bit);
                handled = true;
            }
        if (handled)
            continue;
        uint32_t n = 0;
        if (is(r.keyword, "TIMEOUT")) {
            if (number(r.value, n)) {
                fn.data[1] = static_cast<uint8_t>(n);
                fn.data[2] = static_cast<uint8_t>(n >> 8);
            }
        } else if (is(r.keyword, "TRANSFER")) {
            if (number(r.value, n)) {
                // The limit is the packet size the device has at this moment, so the device's
                // PACKETSIZE line has to stand before the configuration for its value to count
                // here.
                if (r.current && n > r.current->packetSize)
                    invalid(r, "");
                fn.data[3] = static_cast<uint8_t>(n);
                fn.data[4] = static_cast<uint8_t>(n >> 8);
            }
        } else if (is(r.keyword, "VERSION")) {
            if (version(r, n)) {
                fn.data[5] = static_cast<uint8_t>(n);
                fn.data[6] = static_cast<uint8_t>(n >> 8);
            }
        } else if (is(r.keyword, "ENDFUNCTION")) {
            return;
        } else {
            unknown(r);
        }
    }
}

// Collects an interface's endpoints and function descriptors, adding each one's size to the
// configuration's totalLength as it is accepted.
void parseInterface(usb_reader_t &r, usb_config_t &cfg, usb_interface_t &in)
{
    while (usb_readLine(r)) {
        if (is(r.keyword, "CLASS")) {
            classes(r, in.cls, in.subclass, in.protocol);
        } else if (is(r.keyword, "ENDPOINT")) {
            usb_endpoint_t ep;
            // Number 0 is refused because endpoint 0 is the default control endpoint, which has no
            // endpoint descriptor; its packet size is in the device descriptor.
            const bool valid = number(r.value, ep.number) && ep.number != 0;
            if (!valid)
                alert(1237);
            parseEndpoint(r, ep);
            // A rejected endpoint is read to its end but not described.
            if (valid) {
                in.endpoints.push_back(ep);
                // An endpoint descriptor takes 7 bytes and a function descriptor 9. The writer
                // advances its offset by the same amounts, so a change of size has to be made in
                // both places.
                cfg.totalLength += 7;
            }
        } else if (is(r.keyword, "DFU_FUNCTION")) {
            usb_function_t fn;
            parseFunction(r, fn);
            in.functions.push_back(fn);
            cfg.totalLength += 9;
        } else if (is(r.keyword, "ENDINTERFACE")) {
            return;
        } else {
            unknown(r);
        }
    }
}

void parseConfig(usb_reader_t &r, usb_device_t &dev, usb_config_t &cfg, uint32_t &interfaceId)
{
    while (usb_readLine(r)) {
        if (is(r.keyword, "POWER")) {
            // The value has two parts, as in "self, 100". Without a comma the whole value is taken
            // as the power source, and the missing current is reported below.
            const size_t comma = r.value.find(',');
            const std::string w = word(r.value.substr(0, comma));
            if (is(w, "self"))
                cfg.attributes |= 0x40;
            else if (!is(w, "bus"))
                invalid(r, "expected \"bus\" or \"self\"");
            uint32_t ma = 0;
            // The descriptor counts current in units of 2 mA, rounded up: 100 gives 50, and 101
            // gives 51, which the writer shows as 102mA.
            if (comma == std::string::npos || !number(r.value.substr(comma + 1), ma) || ma == 0)
                invalid(r, "expected current draw in mA > 0");
            else
                cfg.power = (ma + 1) / 2;
        } else if (is(r.keyword, "WAKEUP")) {
            bool on = false;
            if (yesNo(r, on))
                cfg.attributes = on ? cfg.attributes | 0x20 : cfg.attributes & ~0x20u;
        } else if (is(r.keyword, "INTERFACE")) {
            usb_interface_t in;
            in.identifier = interfaceId++;
            // The name has to be taken before parseInterface runs, since the next line read
            // replaces r.value.
            in.name = text(r);
            cfg.totalLength += 9;
            parseInterface(r, cfg, in);
            cfg.interfaces.push_back(std::move(in));
        } else if (is(r.keyword, "ENDCONFIG")) {
            return;
        } else {
            unknown(r);
        }
    }
    (void)dev;
}

// lo and hi split a 16-bit field into the low-byte-first order of USB descriptors: 0x1234 is
// printed as 0x34, 0x12.
uint32_t lo(uint32_t v)
{
    return v & 0xff;
}
uint32_t hi(uint32_t v)
{
    return (v >> 8) & 0xff;
}

// Indexes count from 1, as in the descriptors, and 0 means no string. The pointer refers to the
// device's own string and is good only while that device's table is unchanged.
const char *stringText(const usb_device_t &d, uint32_t index)
{
    return index == 0 || index > d.strings.size() ? "" : d.strings[index - 1].c_str();
}

// Prints one device: the byte array first, then the tables of pointers into it. `offset` follows
// the number of bytes printed, so every descriptor added or removed here needs its step of
// `offset` changed as well, or the pointers after it miss their descriptors.
void writeDevice(FILE *out, const usb_device_t &dv)
{
    usb_device_t d = dv; // the offsets are set while writing
    const char *n = d.name.c_str();
    uint32_t offset = 0;
    // The name becomes the start of C identifiers such as <name>_data and <name>_table, so it has
    // to be usable in one.
    fprintf(out, "// USB Device \"%s\"\n\n", n);
    fprintf(out, "static USB_CONST unsigned char %s_data[] = {\n", n);
    fprintf(out, "\t%d, 1,\t\t\t// %d byte device descriptor \n", 18, 18);
    fprintf(out, "\t0x%2.2X, 0x%2.2X,\t\t// USB version\n", lo(d.usbVersion), hi(d.usbVersion));
    fprintf(out, "\t0x%2.2X,0x%2.2X,0x%2.2X,\t\t// class,subclass,protocol\n", d.cls & 0xff, d.subclass & 0xff,
            d.protocol & 0xff);
    fprintf(out, "\t%d,\t\t\t// max packet size\n", static_cast<int>(d.packetSize));
    fprintf(out, "\t0x%2.2X, 0x%2.2X,\t\t// Vendor ID: 0x%X/%d\n", lo(d.vendor), hi(d.vendor), d.vendor,
            static_cast<int>(d.vendor));
    fprintf(out, "\t0x%2.2X, 0x%2.2X,\t\t// Product ID: 0x%X/%d\n", lo(d.product), hi(d.product), d.product,
            static_cast<int>(d.product));
    fprintf(out, "\t0x%2.2X, 0x%2.2X,\t\t// Product release: 0x%X/%d\n", lo(d.release), hi(d.release), d.release,
            static_cast<int>(d.release));
    fprintf(out, "\t%d,\t\t\t// manufacturer: \"%s\"\n", static_cast<int>(d.manufacturerString),
            stringText(d, d.manufacturerString));
    fprintf(out, "\t%d,\t\t\t// product: \"%s\"\n", static_cast<int>(d.productString), stringText(d, d.productString));
    // Without a serial string the device gets the index just past its last string. With three
    // strings that is 4, and the strings table below ends with a 0 at that place.
    const bool customSerial = d.serialString == 0;
    if (customSerial)
        fprintf(out, "\t%d,\t\t\t// Custom serial\n", static_cast<int>(d.strings.size() + 1));
    else
        fprintf(out, "\t%d,\t\t\t// serial: \"%s\"\n", static_cast<int>(d.serialString),
                stringText(d, d.serialString));
    fprintf(out, "\t%d,\t\t\t// number of configurations\n\n", static_cast<int>(d.configs.size()));
    offset += 18;

    for (usb_config_t &c : d.configs) {
        // The first configuration starts at 18, right after the device descriptor; each later one
        // follows the interfaces of the one before. The configurations table is printed from these
        // values.
        c.offset = offset;
        fprintf(out, "\t// Configuration %d\n\n", static_cast<int>(c.identifier));
        fprintf(out, "\t\t%d, 2,\t\t// %d byte configuration descriptor \n", 9, 9);
        // This total was summed up by the parsers, since it must be printed before the descriptors
        // it covers.
        fprintf(out, "\t\t0x%2.2X, 0x%2.2X,\t// total size of conf/interface/endpoint descriptors = %d\n",
                lo(c.totalLength), hi(c.totalLength), static_cast<int>(c.totalLength));
        fprintf(out, "\t\t%d,\t\t// number of interfaces in this configuration\n",
                static_cast<int>(c.interfaces.size()));
        fprintf(out, "\t\t%d,\t\t// configuration identifier\n", static_cast<int>(c.identifier));
        fprintf(out, "\t\t%d,\t\t// configuration name: \"%s\"\n", static_cast<int>(c.name), stringText(d, c.name));
        fprintf(out, "\t\t0x%2.2X,\t\t// attributes: ", c.attributes & 0xff);
        fputs(c.attributes & 0x20 ? "Wakeup=yes; " : "Wakeup=no; ", out);
        fputs(c.attributes & 0x40 ? "self powered\n" : "bus powered\n", out);
        fprintf(out, "\t\t0x%2.2X,\t\t// power=%dmA\n\n", c.power & 0xff, static_cast<int>(c.power * 2));
        offset += 9;
        for (usb_interface_t &in : c.interfaces) {
            in.offset = offset;
            fprintf(out, "\t\t// Interface %d\n", static_cast<int>(in.identifier));
            fprintf(out, "\t\t\t%d, 4,\t\t// %d byte interface descriptor \n", 9, 9);
            fprintf(out, "\t\t\t%d,\t\t// interface identifier\n", static_cast<int>(in.identifier));
            fputs("\t\t\t0,\t\t// alternate identifier\n", out);
            fprintf(out, "\t\t\t%d,\t\t// number of endpoints\n", static_cast<int>(in.endpoints.size()));
            fprintf(out, "\t\t\t0x%2.2X,0x%2.2X,0x%2.2X,\t// class,subclass,protocol\n", in.cls & 0xff,
                    in.subclass & 0xff, in.protocol & 0xff);
            fprintf(out, "\t\t\t%d,\t\t// interface name: \"%s\"\n", static_cast<int>(in.name),
                    stringText(d, in.name));
            offset += 9;
            for (usb_endpoint_t &ep : in.endpoints) {
                static const char *const types[] = {" control", " isosynchronous", " bulk", " interrupt"};
                ep.offset = offset;
                fprintf(out, "\t\t\t// Endpoint %d\n", static_cast<int>(ep.number));
                fprintf(out, "\t\t\t\t%d, 5,\t\t// %d byte endpoint descriptor \n", 7, 7);
                fprintf(out, "\t\t\t\t0x%2.2X,\t\t// Endpoint number (%s)\n", (ep.number | ep.direction) & 0xff,
                        ep.direction ? "in" : "out");
                fprintf(out, "\t\t\t\t0x%2.2X,\t\t//", ep.type & 0xff);
                fprintf(out, "%s\n", types[ep.type & 3]);
                fprintf(out, "\t\t\t\t0x%2.2X, 0x%2.2X,\t// Max packet size %d\n", lo(ep.packetSize),
                        hi(ep.packetSize), static_cast<int>(ep.packetSize));
                fprintf(out, "\t\t\t\t%d,\t\t// Latency/polling interval\n", static_cast<int>(ep.interval));
                offset += 7;
            }
            // Function descriptors come after all endpoints of the interface, whatever their order
            // in the input.
            for (const usb_function_t &fn : in.functions) {
                fputs("\n\t\t\t// Function descriptor\n", out);
                fprintf(out, "\t\t\t\t%d, 0x%X,\t// length and type\n\t\t\t", static_cast<int>(fn.length), fn.type);
                for (uint8_t b : fn.data)
                    fprintf(out, "0x%2.2X, ", b);
                fputs("\n\n", out);
                offset += 9;
            }
        }
    }

    // String table entry 0 is the language ids; a last 0 marks a custom serial.
    std::vector<uint32_t> stringOffsets{offset};
    fputs("\t// string descriptor 0: language ids\n", out);
    // Length 4, descriptor type 3, then one language id, 0x0409, low byte first.
    fputs("\t4, 3, 9, 4,\n", out);
    offset += 4;
    for (size_t k = 0; k < d.strings.size(); k++) {
        const std::string &s = d.strings[k];
        stringOffsets.push_back(offset);
        fprintf(out, "\t// string descriptor %d: \"%s\"\n", static_cast<int>(k + 1), s.c_str());
        // Each character takes two bytes, its code and a 0, after the length and type bytes: "AB"
        // is printed as 6, 3, 65, 0, 66, 0, and offset grows by 6. The signed char cast gives the
        // same text for bytes above 127 on every host, whether or not plain char is signed there.
        fprintf(out, "\t%d, 3, ", static_cast<int>(2 * s.size() + 2));
        for (char ch : s)
            fprintf(out, "%d, 0, ", static_cast<int>(static_cast<signed char>(ch)));
        fputs("\n", out);
        offset += static_cast<uint32_t>(2 * s.size() + 2);
    }
    // Counts the language entry, the strings and the closing 0, if there is one: three strings
    // with a custom serial make 4 + 1 = 5.
    const size_t entries = stringOffsets.size() + (customSerial ? 1 : 0);
    fputs("\n};\n", out);
    fprintf(out, "// sizeof table above should be %lu\n\n", static_cast<unsigned long>(offset));
    fputs("// Access tables for this device\n", out);

    fprintf(out, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_configurations[] =\n{\n", n);
    for (const usb_config_t &c : d.configs)
        fprintf(out, "\t%s_data+%u,\n", n, c.offset);
    fputs("};\n", out);
    fprintf(out, "\nstatic USB_CONST unsigned short %s_conf_sizes[] =\n{\n", n);
    for (const usb_config_t &c : d.configs)
        fprintf(out, "\t%u,\n", c.totalLength);
    fputs("};\n", out);
    fprintf(out, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_strings[] =\n{\n", n);
    for (uint32_t o : stringOffsets)
        fprintf(out, "\t%s_data+%llu,\n", n, static_cast<unsigned long long>(o));
    if (customSerial)
        fputs("\t0,\n", out);
    fputs("};\n", out);
    fprintf(out, "USB_CONST USB_descriptor_table\t%s_table =\n{\n", n);
    // The order follows the members of USB_descriptor_table as usb_write quotes them. This table
    // alone is not static, so other source files can refer to the device through it.
    fprintf(out, "\t%s_data,\n\t%s_configurations,\n\t%s_strings,\n\t%s_conf_sizes,", n, n, n, n);
    fprintf(out, "\t%u, %u,\n};\n", static_cast<unsigned>(d.configs.size()), static_cast<unsigned>(entries));
}

} // namespace

// Moves to the next line with content and splits it into keyword and value; false at the end of
// the input. Lines starting with "#" or ";" after blanks are skipped.
bool usb_readLine(usb_reader_t &r)
{
    std::string line;
    for (;;) {
        // Whole lines, however long: a cut line would be misread as two.
        if (!main_readLine(r.in, line))
            return false;
        // Counted before the skip test, so that blank and comment lines keep the alerts' line
        // number in step with the file.
        r.line++;
        line = line.substr(0, line.find_first_of("\r\n"));
        const size_t start = line.find_first_not_of(" \t\f\v");
        if (start == std::string::npos || line[start] == '#' || line[start] == ';')
            continue;
        const size_t kend = line.find_first_of(" \t=", start);
        r.keyword = line.substr(start, kend == std::string::npos ? std::string::npos : kend - start);
        r.value.clear();
        if (kend != std::string::npos) {
            // "=" is optional. "CONFIG Main" gives "Main", while "CONFIG = Main" gives " Main",
            // since only the "=" itself is stepped over. A second "=" ends the value.
            size_t v = line.find_first_not_of(" \t", kend);
            if (v != std::string::npos && line[v] == '=')
                v++;
            if (v != std::string::npos && v <= line.size()) {
                const size_t vend = line.find('=', v);
                r.value = line.substr(v, vend == std::string::npos ? std::string::npos : vend - v);
            }
        }
        return true;
    }
}

// Gives the 1-based index of a text in the current device's table, adding it if it is new. Equal
// texts share one descriptor: a product and an interface both named "Demo" get the same index. 0,
// meaning no string, comes back outside a device or for a text that is too long.
uint32_t usb_stringIndex(usb_reader_t &r, const std::string &text)
{
    if (!r.current)
        return 0;
    if (text.size() > USB_MAX_STRING) {
        invalid(r, "must be <= 126 characters");
        return 0;
    }
    std::vector<std::string> &s = r.current->strings;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == text)
            return static_cast<uint32_t>(i + 1);
    s.push_back(text);
    return static_cast<uint32_t>(s.size());
}

void usb_parseDevice(usb_reader_t &r, const std::string &name)
{
    r.devices.emplace_back();
    usb_device_t &d = r.devices.back();
    // Points into the device list, which may move its elements when it grows, so no device may be
    // added until this one is finished.
    r.current = &d;
    // usb_read passes r.value itself as `name`, so the copy must be made before the next line is
    // read.
    d.name = name;
    uint32_t interfaceId = 0;
    bool ownSerial = false;
    while (usb_readLine(r)) {
        uint32_t n = 0;
        if (is(r.keyword, "USB")) {
            if (version(r, n))
                d.usbVersion = n;
        } else if (is(r.keyword, "CLASS")) {
            classes(r, d.cls, d.subclass, d.protocol);
        } else if (is(r.keyword, "PACKETSIZE")) {
            if (number(r.value, n)) {
                if (n > 1024)
                    invalid(r, "must be <= 1024");
                d.packetSize = n;
            }
        } else if (is(r.keyword, "VID")) {
            if (number(r.value, n))
                d.vendor = n;
        } else if (is(r.keyword, "PID")) {
            if (number(r.value, n))
                d.product = n;
        } else if (is(r.keyword, "RELEASE")) {
            // A plain number, unlike the "major.minor" of the USB line: release 1.0 is written as
            // 0x100.
            if (number(r.value, n))
                d.release = n;
        } else if (is(r.keyword, "MANUFACTURER")) {
            d.manufacturerString = text(r);
        } else if (is(r.keyword, "PRODUCT")) {
            d.productString = text(r);
        } else if (is(r.keyword, "SERIAL")) {
            d.serialString = text(r);
            ownSerial = true;
        } else if (is(r.keyword, "CONFIG")) {
            usb_config_t c;
            c.identifier = static_cast<uint32_t>(d.configs.size() + 1);
            c.name = text(r);
            parseConfig(r, d, c, interfaceId);
            d.configs.push_back(std::move(c));
        } else if (is(r.keyword, "ENDDEVICE")) {
            // The file's default serial is applied only at the end, and only if the device had no
            // SERIAL line, so it is numbered after the device's own strings unless it equals one
            // of them.
            if (!ownSerial && !r.defaultSerial.empty())
                d.serialString = usb_stringIndex(r, r.defaultSerial);
            break;
        } else {
            unknown(r);
        }
    }
    r.current = nullptr;
}

// Reads the outermost level. A SERIAL line here sets the default for the devices that end after
// it, until another one replaces it.
void usb_read(usb_reader_t &r)
{
    while (usb_readLine(r)) {
        if (is(r.keyword, "DEVICE"))
            usb_parseDevice(r, r.value);
        else if (is(r.keyword, "SERIAL"))
            r.defaultSerial = r.value;
        else
            unknown(r);
    }
}

void usb_write(FILE *out, const std::vector<usb_device_t> &devices)
{
    // The guard lets a build define USB_CONST its own way before this text is compiled.
    fputs("#ifndef USB_CONST\n#define\tUSB_CONST\tconst\n#endif\n\n\n", out);
    fputs("#include\t<qgusb.h>\n\n", out);
    fputs("/* This structure is defined in qgusb.h, here for reference only\n\n", out);
    fputs("typedef struct\n{\n\tUSB_CONST unsigned char *\t\t\t\tdevice,\n\t\t\t\t\t\t\t* USB_CONST *\tconfigurations,"
          "\n\t\t\t\t\t\t\t* USB_CONST *\tstrings;\n\tUSB_CONST unsigned short*\t\t\t\tconf_sizes;\n\tunsigned "
          "char\t\t\t\t\t\t\tconf_cnt, string_cnt;\n}\tUSB_descriptor_table;\n",
          out);
    fputs("*/\n\n", out);
    for (const usb_device_t &d : devices)
        writeDevice(out, d);
}

// Returns 1 when the output was written and 0 when a file could not be opened or closed properly.
// Alerts about the contents don't change the result here.
int usb_generate(const char *input, const char *output)
{
    usb_reader_t r;
    r.path = input;
    r.in = fopen(input, "r");
    if (!r.in) {
        alert_noloc(140, "USB", input);
        return 0;
    }
    push_alert_location();
    // The location is given the address of a counter in the local reader, so it has to be popped
    // before this function returns.
    set_alert_location(input, &r.line, nullptr, nullptr);
    usb_read(r);
    pop_alert_location();
    fclose(r.in);
    // Opened only after the input has been read, so a missing input leaves an existing output file
    // as it was.
    FILE *out = fopen(output, "w");
    if (!out) {
        alert_noloc(140, "USB output", output);
        return 0;
    }
    usb_write(out, r.devices);
    // Output is buffered, so a full disk may show up only when the file is closed.
    if (fclose(out) != 0) {
        alert_noloc(140, "USB output", output);
        return 0;
    }
    return 1;
}
