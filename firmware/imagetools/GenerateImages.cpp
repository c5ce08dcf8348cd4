// firmcrate-images OUTDIR SPEC...: writes OUTDIR/NAME.hex for each SPEC of
// the form NAME=PROCESSOR,BUILD[,MODIFIER...] (processor and build in
// hexadecimal). Modifiers: "analog" (the analog module's main processor),
// "badsum" (the checksum of the first data record is wrong), "seed<N>".
#include "ImageGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Only the folder is required: with no specs the loop does not run and the result is 0. Exit
    // code 2 means a bad command line, 1 a failed write.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME=PROCESSOR,BUILD[,analog][,badsum][,seedN]...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string spec = argv[i];
        const std::size_t equals = spec.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "bad image spec: %s\n", spec.c_str());
            return 2;
        }
        const std::string name = spec.substr(0, equals);
        std::vector<std::string> fields;
        std::stringstream rest(spec.substr(equals + 1));
        // A SPEC that ends right after the equals sign yields no fields and fails the count below.
        // An empty field between two commas is kept, and from the third place on it is refused as
        // an unknown modifier.
        for (std::string field; std::getline(rest, field, ',');)
            fields.push_back(field);
        if (fields.size() < 2) {
            std::fprintf(stderr, "bad image spec: %s\n", spec.c_str());
            return 2;
        }
        ImageGenerator::TImageSpec image;
        // Base 16 accepts the digits with or without a 0x prefix. Text without hexadecimal digits
        // reads as 0, which the unknown-processor check below then refuses.
        image.ProcessorId = static_cast<std::uint16_t>(std::strtoul(fields[0].c_str(), nullptr, 16));
        image.Build = static_cast<int>(std::strtoul(fields[1].c_str(), nullptr, 16));
        // The argument's position is the default seed, so the first spec gets 2 and the next 3.
        // Moving a spec along the command line therefore changes its bytes unless a seed modifier
        // fixes them.
        image.Seed = static_cast<std::uint32_t>(i);
        bool badChecksum = false;
        for (std::size_t f = 2; f < fields.size(); ++f) {
            if (fields[f] == "analog")
                image.AnalogMain = true;
            else if (fields[f] == "badsum")
                badChecksum = true;
            else if (fields[f].rfind("seed", 0) == 0)
                image.Seed = static_cast<std::uint32_t>(std::strtoul(fields[f].c_str() + 4, nullptr, 10));
            else {
                std::fprintf(stderr, "unknown modifier %s in %s\n", fields[f].c_str(), spec.c_str());
                return 2;
            }
        }
        std::string hex = ImageGenerator::GenerateIntelHex(image);
        // The text cannot show an unknown processor, because even an empty image renders an end
        // record; the byte map can.
        if (ImageGenerator::GenerateBytes(image).empty()) {
            std::fprintf(stderr, "unknown processor in %s\n", spec.c_str());
            return 2;
        }
        if (badChecksum)
            hex = ImageGenerator::CorruptChecksum(hex, 0);
        // Binary mode keeps the CR LF line ends as generated, on platforms that translate line
        // ends too.
        std::ofstream out(folder + "/" + name + ".hex", std::ios::binary);
        out << hex;
        // A failed open leaves the stream in a failed state, so this one check also reports a
        // missing folder. Images written for earlier specs stay on disk.
        if (!out) {
            std::fprintf(stderr, "could not write %s/%s.hex\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
