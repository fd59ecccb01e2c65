#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace qv {

// The package files of the sample model, in the order they are copied.
inline constexpr const char* kSamplePackageFiles[] = {"manifest.json", "objects.jsonl", "objects.idx",
                                                      "meshes.bin", "clashes.json"};

// Copies the sample package shipped in `assetFolder`/sample_model into `supportFolder`/sample_model
// (created with its parents), each file replacing any earlier copy, so the sample always equals the
// shipped files; other files in that folder are left alone. Returns the sample folder's path.
// Throws SamplePackageError (Turkish message) for a missing asset or a file that cannot be written.
// Blocking file work: call it from a worker thread.
QString extractSamplePackage(const QString& assetFolder, const QString& supportFolder);

class SamplePackageError : public std::runtime_error {
public:
    explicit SamplePackageError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace qv
