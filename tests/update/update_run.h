#pragma once
// One update rehearsed end to end: velmtool run headless on the virtual clock with drive E: on a
// simulated drive, firmware files written into its folder, a script of the person's actions; then
// what the person saw (transcript) and what reached the drive (device trace), both as short lines.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "resources/message_catalog.h"
#include "resources/resource_ids.h"
#include "tests/support/hex_text.h"
#include "tests/support/program_run.h"
#include "tools/firmware_generator.h"

namespace updatetest {

// A firmware file of a scenario: its name (empty: the naming scheme's name) and contents.
struct FirmwareFile {
    std::string name;
    tools::FirmwareFileFields fields;
};

inline tools::FirmwareFileFields Normal(const std::string& primary = "Halvern ",
                                        const std::string& secondary = "        ") {
    tools::FirmwareFileFields fields;
    fields.primaryVendor = primary;
    fields.secondaryVendor = secondary;
    return fields;
}

inline tools::FirmwareFileFields Kernel(const std::string& primary = "Halvern ",
                                        const std::string& secondary = "        ") {
    tools::FirmwareFileFields fields = Normal(primary, secondary);
    fields.kind = 'K';
    return fields;
}

inline tools::FirmwareFileFields Versioned(tools::FirmwareFileFields fields,
                                           const std::string& version) {
    fields.version = version;
    return fields;
}

inline tools::FirmwareFileFields Sized(tools::FirmwareFileFields fields, std::size_t size) {
    fields.size = size;
    return fields;
}

inline tools::FirmwareFileFields OfKind(tools::FirmwareFileFields fields, char kind) {
    fields.kind = kind;
    return fields;
}

// A fault rule of the simulated drive's profile for one kind of command.
inline nlohmann::json Fault(const std::string& command, nlohmann::json fields) {
    fields["cmd"] = command;
    return fields;
}

// The normal file and its kernel file of one edition.
inline std::vector<FirmwareFile> KernelFiles(const std::string& edition) {
    return {{"", Normal(edition)}, {"", Kernel(edition)}};
}

inline nlohmann::json Faults(std::vector<nlohmann::json> rules) {
    return nlohmann::json(rules);
}

// count transfer time-outs of the WRITE BUFFER pieces at one buffer and offset.
inline nlohmann::json TimeOut(int buffer, int offset, int count) {
    return Fault("write_buffer",
                 {{"buffer", buffer}, {"offset", offset}, {"count", count}, {"fail", "04/08/01"}});
}

// A piece of an expected log: a catalog id or a literal text.
using LogPiece = std::variant<int, std::string>;

inline std::string CatalogText(int id, bool japanese = false) {
    for (const platform::CatalogEntry& entry : MessageCatalog()) {
        if (static_cast<int>(entry.id) == id) {
            return japanese ? entry.japanese : entry.english;
        }
    }
    ADD_FAILURE() << "no catalog text " << id;
    return {};
}

inline std::string Log(const std::vector<LogPiece>& pieces, bool japanese = false) {
    std::string text;
    for (const LogPiece& piece : pieces) {
        text += std::holds_alternative<int>(piece) ? CatalogText(std::get<int>(piece), japanese)
                                                   : std::get<std::string>(piece);
    }
    return text;
}

// Progress positions from `from` to `to` in steps of 2, as the normal download moves the bar.
inline std::vector<int> PieceSteps(int from, int to) {
    std::vector<int> steps;
    for (int position = from; position <= to; position += 2) {
        steps.push_back(position);
    }
    return steps;
}

// The parts one after another.
template <class T>
std::vector<T> Join(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> joined;
    for (const std::vector<T>& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

using testsupport::HexBytes;

inline std::string Crc32Hex(const std::uint8_t* data, std::size_t length) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length));
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

constexpr std::size_t kPiece = 0x8000;

struct UpdateRun {
    testsupport::ProgramRun program;
    std::vector<std::string> lines;                          // the whole transcript
    std::vector<std::string> afterStart;                     // from the first "start" on
    std::vector<nlohmann::json> trace;                       // every device event
    std::map<std::string, std::vector<std::uint8_t>> files;  // written files by name

    // What reached the drive from the update's first media-change control on, one line each:
    // "mcn off", "open E", "tur 02/3a/00" (sense key/ASC/ASCQ of a failure), "inquiry",
    // "read f1", "switch", "write f0 08000", "close", "mcn on", "gone" (the system lost the drive),
    // "reopen" or "reopen failed" (found again, or not), "t 3000" whenever the clock moved
    // since the last line, "ioctl" for a call that failed. Successful writes of consecutive pieces
    // to one buffer are folded into "write f0 00000..f8000".
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        bool started = false;
        std::uint64_t lastT = 0;
        for (const nlohmann::json& event : trace) {
            const std::string ev = event.value("ev", "");
            if (!started && !(ev == "mcn" && event.value("byte", 0) != 0)) {
                if (event.contains("t")) {
                    lastT = event["t"].get<std::uint64_t>();
                }
                continue;
            }
            started = true;
            const std::uint64_t t = event["t"].get<std::uint64_t>();
            if (t != lastT) {
                out.push_back("t " + std::to_string(t));
                lastT = t;
            }
            std::string line;
            if (ev == "mcn") {
                line = event.value("byte", 0) != 0 ? "mcn off" : "mcn on";
            } else if (ev == "open") {
                line = "open " + event.value("letter", std::string()) +
                       (event.value("ok", false) ? "" : " failed");
                if (event.value("access", std::string()) == "0x00000000") {
                    continue;  // the media-change handle, shown by its control
                }
            } else if (ev == "close") {
                line = "close";
            } else if (ev == "gone") {
                line = "gone";
            } else if (ev == "reopen") {
                line = event.value("ok", false) ? "reopen" : "reopen failed";
            } else if (ev == "cmd") {
                line = CommandLine(event);
            } else {
                continue;
            }
            if (!FoldPiece(out, line)) {
                out.push_back(line);
            }
        }
        return out;
    }

    // The log as the person last saw it since Start, the progress positions, the message boxes,
    // the enable changes and the drive-list changes since Start.
    std::string FinalLog() const { return LastText(1005); }
    std::string FinalLabel() const { return LastText(1008); }
    std::vector<int> Progress() const {
        std::vector<int> positions;
        for (const std::string& line : afterStart) {
            if (line.starts_with("progress ")) {
                positions.push_back(std::stoi(line.substr(9)));
            }
        }
        return positions;
    }
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : afterStart) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Every successful image write carries the bytes of its file at its offset (the first of them
    // where the drive took only part of the piece); every mode switch begins with the signature.
    // Files are told apart by the naming scheme's sixth character: '1' normal, '0' kernel.
    void ExpectPiecesFromFiles() const {
        std::string normalName;
        std::string kernelName;
        for (const auto& [name, bytes] : files) {
            (name.size() > 5 && name[5] == '0' ? kernelName : normalName) = name;
        }
        for (const nlohmann::json& event : trace) {
            if (event.value("ev", "") != "cmd" || !event.value("ok", false) ||
                event.value("status", 0) != 0) {
                continue;
            }
            const std::vector<std::uint8_t> cdb = HexBytes(event.value("cdb", std::string()));
            if (cdb[0] == 0x3b && cdb[1] == 4) {
                EXPECT_TRUE(event.value("data", std::string())
                                .starts_with("48414c5645524e204d52582d4b393130"))
                    << "mode switch without the signature: " << event.dump();
                continue;
            }
            if (cdb[0] != 0x3b || cdb[1] != 7) {
                continue;
            }
            const std::string& name = cdb[2] == 0xfe ? kernelName : normalName;
            ASSERT_TRUE(files.contains(name)) << "a piece of no file: " << event.dump();
            const std::vector<std::uint8_t>& bytes = files.at(name);
            const std::size_t offset = (cdb[3] << 16) | (cdb[4] << 8) | cdb[5];
            ASSERT_LE(offset + kPiece, bytes.size()) << event.dump();
            EXPECT_TRUE(MovedBytesMatch(event.value("crc32", std::string()), &bytes[offset]))
                << name << " piece at " << offset;
        }
    }

    // The data of the n-th mode switch (from 0), as bytes.
    std::vector<std::uint8_t> SwitchData(int n) const {
        for (const nlohmann::json& event : trace) {
            if (event.value("ev", "") == "cmd" &&
                event.value("cdb", std::string()).starts_with("3b04ff") && n-- == 0) {
                return HexBytes(event.value("data", std::string()));
            }
        }
        return {};
    }

  private:
    // Whether crc is that of the piece's bytes, or of its first bytes where the drive took only
    // part of the piece.
    static bool MovedBytesMatch(const std::string& crc, const std::uint8_t* piece) {
        if (crc == Crc32Hex(piece, kPiece)) {
            return true;
        }
        const unsigned long wanted = std::stoul(crc, nullptr, 16);
        uLong running = crc32(0L, Z_NULL, 0);
        for (std::size_t length = 1; length < kPiece; ++length) {
            running = crc32(running, piece + length - 1, 1);
            if (running == wanted) {
                return true;
            }
        }
        return false;
    }

    std::string LastText(int id) const {
        const std::string prefix = "text " + std::to_string(id) + " ";
        std::string text;
        for (const std::string& line : afterStart) {
            if (line.starts_with(prefix)) {
                text = line.substr(prefix.size());
            }
        }
        return text;
    }

    static std::string CommandLine(const nlohmann::json& event) {
        const std::vector<std::uint8_t> cdb = HexBytes(event.value("cdb", std::string()));
        char text[64];
        switch (cdb[0]) {
            case 0x00:
                std::snprintf(text, sizeof text, "tur");
                break;
            case 0x12:
                std::snprintf(text, sizeof text, "inquiry");
                break;
            case 0x3c:
                std::snprintf(text, sizeof text, "read %02x", cdb[2]);
                break;
            case 0x3b:
                if (cdb[1] == 4 && cdb[2] == 0xff) {
                    std::snprintf(text, sizeof text, "switch");
                } else {
                    std::snprintf(text, sizeof text, "write %02x %05x", cdb[2],
                                  (cdb[3] << 16) | (cdb[4] << 8) | cdb[5]);
                }
                break;
            default:
                std::snprintf(text, sizeof text, "cdb %02x", cdb[0]);
        }
        std::string line = text;
        if (!event.value("ok", false)) {
            return line + " ioctl";
        }
        if (event.value("status", 0) != 0) {
            const std::vector<std::uint8_t> sense = HexBytes(event.value("sense", std::string()));
            if (sense.size() >= 14) {
                std::snprintf(text, sizeof text, " %02x/%02x/%02x", sense[2] & 0x0f, sense[12],
                              sense[13]);
                line += text;
            } else {
                line += " status";
            }
        }
        return line;
    }

    // Folds a successful write into the previous line when it is the next piece of the same run.
    static bool FoldPiece(std::vector<std::string>& out, const std::string& line) {
        if (!line.starts_with("write ") || line.size() != 14 || out.empty()) {
            return false;
        }
        std::string& last = out.back();
        if (!last.starts_with(line.substr(0, 9)) || (last.size() != 14 && last.size() != 21)) {
            return false;
        }
        const unsigned long lastOffset = std::stoul(last.substr(last.size() - 5), nullptr, 16);
        const unsigned long offset = std::stoul(line.substr(9), nullptr, 16);
        if (offset != lastOffset + kPiece) {
            return false;
        }
        last = last.substr(0, 14) + ".." + line.substr(9);
        return true;
    }
};

// What a run starts from; by default a maker's-edition drive at 1.20, its 1.30 normal file, and a
// person who presses Start, confirms and waits.
struct RunSetup {
    using Environment = std::vector<std::pair<std::string, std::string>>;

    nlohmann::json profile = nlohmann::json::object();  // drive E; null: no drive at all
    nlohmann::json secondProfile = nullptr;             // drive F, listed after E; null: none
    std::vector<FirmwareFile> files = {{"", Normal()}};
    std::string script = "start\nok\nwait\n";
    Environment environment;
    // A recording that answers for the drives instead of the simulated ones (replay:FILE#E, and #F
    // with a second drive); empty: the simulated drives.
    std::filesystem::path recording;

    RunSetup& Profile(nlohmann::json value) {
        profile = std::move(value);
        return *this;
    }
    RunSetup& SecondDrive(nlohmann::json value) {
        secondProfile = std::move(value);
        return *this;
    }
    RunSetup& Files(std::vector<FirmwareFile> value) {
        files = std::move(value);
        return *this;
    }
    RunSetup& Script(std::string value) {
        script = std::move(value);
        return *this;
    }
    RunSetup& Env(Environment value) {
        environment = std::move(value);
        return *this;
    }
    RunSetup& Replaying(std::filesystem::path value) {
        recording = std::move(value);
        return *this;
    }
};

// A transcript without the firmware file's path, which each system shows in its own form
// (/tmp/... on Linux, Z:\tmp\... under Wine): what two systems' runs of one update share.
inline std::vector<nlohmann::json> WithoutFilePath(std::vector<nlohmann::json> transcript) {
    std::erase_if(transcript, [](const nlohmann::json& event) {
        return event.value("ev", "") == "text" && event.value("id", 0) == IDC_FILE_PATH;
    });
    return transcript;
}

inline UpdateRun RunUpdate(const testsupport::TempFolder& folder, const RunSetup& setup) {
    UpdateRun run;
    for (const FirmwareFile& file : setup.files) {
        const std::string name =
            file.name.empty() ? tools::DefaultFirmwareFileName(file.fields) : file.name;
        std::vector<std::uint8_t> bytes = tools::MakeFirmwareImage(file.fields);
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
        run.files[name] = std::move(bytes);
    }
    testsupport::ProgramOptions options;
    testsupport::UseVelmtool(options);
    options.workingDirectory = folder.Path();
    options.script = setup.script;
    if (!setup.recording.empty()) {
        const std::string source = "replay:" + setup.recording.string();
        options.drives = setup.profile.is_null() ? "" : "E=" + source + "#E";
        if (!setup.secondProfile.is_null()) {
            options.drives += ",F=" + source + "#F";
        }
    } else {
        if (!setup.profile.is_null()) {
            options.drives = "E=" + testsupport::WriteSimProfile(folder, "e.json", setup.profile);
        }
        if (!setup.secondProfile.is_null()) {
            options.drives +=
                ",F=" + testsupport::WriteSimProfile(folder, "f.json", setup.secondProfile);
        }
    }
    const std::filesystem::path tracePath = folder.Path() / "trace.jsonl";
    options.environment = setup.environment;
    options.environment.emplace_back("VELM_TRACE", tracePath.string());
    run.program = testsupport::RunProgram(options);
    run.lines = testsupport::TranscriptLines(run.program.transcript);
    const std::size_t start = testsupport::FindLine(run.lines, "box ");
    run.afterStart.assign(run.lines.begin() + static_cast<long>(std::min(start, run.lines.size())),
                          run.lines.end());
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);) {
        if (!line.empty()) {
            run.trace.push_back(nlohmann::json::parse(line));
        }
    }
    return run;
}

}  // namespace updatetest
