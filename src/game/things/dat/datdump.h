#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The debugging mode that writes every thing type of a version's .dat file
// as one JSON document.
struct DatDumpOptions
{
    std::string datPath;
    std::string outputPath; // empty: standard output
    int32_t clientVersion{ 0 };
    bool compact{ false };
};

// The value of `name` at `args[index]`, given after "=" or as the next
// argument (which is then removed).
std::optional<std::string> findOptionValue(std::vector<std::string>& args, size_t index, const std::string& name);

// Nothing without "--dump-dat-to-json"; otherwise the options, with every
// dump argument removed. Throws on a bad or unknown argument.
std::optional<DatDumpOptions> parseDatDumpOptions(std::vector<std::string>& args);

// Loads the file and writes the document; every failure throws.
bool runDatDump(const DatDumpOptions& options);
