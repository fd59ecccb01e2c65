// Test stand-in for the outside import tool. It speaks the tool's command line
// (<source> <workdir> --progress-json [--clash]) and follows a script: the "source" file is JSON saying
// what to do. The clash runner's tests use it too, as a clash program that misbehaves: the first
// argument (a package folder for the clash program) then names the script, and "output_text" is
// written to the file named after "--output".
//   "record_args":       file to write the received arguments to (a JSON array)
//   "create_workdir":    create the work folder
//   "copy_package_from": folder whose files are copied into the work folder
//   "stderr":            chunks written to standard error in order: {"text"|"hex", "delay_ms"}
//   "stdout_bytes":      bytes of filler written to standard output
//   "sleep_ms":          pause before exiting
//   "output_text":       text written to the argument after "--output"
//   "raise_signal":      end by this signal instead of exiting
//   "exit_code":         exit code (default 0)
// It is a test fixture only and never installed as the import tool.
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) return;
        written += std::size_t(n);
    }
}

void pause(const nlohmann::json& object, const char* key) {
    if (object.contains(key)) std::this_thread::sleep_for(std::chrono::milliseconds(object[key].get<int>()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    std::ifstream scriptFile(argv[1]);
    const nlohmann::json script = nlohmann::json::parse(scriptFile);
    const std::filesystem::path workFolder = argv[2];

    if (script.contains("record_args")) {
        nlohmann::json args = nlohmann::json::array();
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        std::ofstream(script["record_args"].get<std::string>()) << args.dump();
    }
    if (script.value("create_workdir", false)) std::filesystem::create_directories(workFolder);
    if (script.contains("copy_package_from")) {
        std::filesystem::create_directories(workFolder);
        for (const auto& entry : std::filesystem::directory_iterator(script["copy_package_from"].get<std::string>()))
            std::filesystem::copy_file(entry.path(), workFolder / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    for (const auto& chunk : script.value("stderr", nlohmann::json::array())) {
        pause(chunk, "delay_ms");
        writeAll(2, chunk.contains("hex") ? fromHex(chunk["hex"]) : chunk.value("text", std::string()));
    }
    if (script.contains("stdout_bytes")) {
        const std::string block(64 * 1024, 'x');
        for (long left = script["stdout_bytes"].get<long>(); left > 0; left -= long(block.size()))
            writeAll(1, block.substr(0, std::size_t(std::min<long>(left, long(block.size())))));
    }
    if (script.contains("output_text")) {
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::string(argv[i]) == "--output") std::ofstream(argv[i + 1]) << script["output_text"].get<std::string>();
        }
    }
    pause(script, "sleep_ms");
    if (script.contains("raise_signal")) std::raise(script["raise_signal"].get<int>());
    return script.value("exit_code", 0);
}
