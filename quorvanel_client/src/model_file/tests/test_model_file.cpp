// The model file container: writing a package folder, parsing the header, extracting chunk by chunk.
#include <gtest/gtest.h>
#include <model_file/model_file.h>
#include <model_import/import_failure.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <random>

namespace qv {
namespace {

using Files = std::map<QString, QByteArray>;

// ASSERT_TRUE can only return from this void helper, so a failed open ends the helper and not the
// test. The result of the write is not checked.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A missing file reads as the text "<missing>" rather than as empty bytes. That way a comparison
// such as readFile(target) == "previous export" fails visibly instead of matching an empty
// expectation.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

// Only plain files are listed, hidden and system ones included, and subfolders are left out. The
// result is a sorted map, so two folders compare equal whatever order their files were created or
// listed in.
Files folderFiles(const QString& folder) {
    Files files;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files[name] = readFile(folder + QLatin1Char('/') + name);
    return files;
}

// Writes `width` bytes, least significant first, in the same layout the writer uses. For example,
// value 0x0102 with width 2 appends 0x02 then 0x01.
void appendLe(QByteArray& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

// A container built by hand, independent of the writer: (name, body) in the order given.
QByteArray container(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    // The length 10 keeps the terminating NUL after the nine letters. With the version byte and
    // the 4-byte count, that makes the 15 fixed bytes that the damaged-file test counts from.
    QByteArray out("QUORVANEL", 10);
    out.append('\1');
    appendLe(out, entries.size(), 4);
    // Each record is a 2-byte name length, the name bytes and an 8-byte body size, in the order
    // given.
    for (const auto& [name, body] : entries) {
        appendLe(out, std::uint64_t(name.size()), 2);
        out.append(name);
        appendLe(out, std::uint64_t(body.size()), 8);
    }
    // The bodies come only after every header record, in the same order as the records.
    for (const auto& entry : entries) out.append(entry.second);
    return out;
}

// The five entries give a small but complete package. The objects.idx body holds zero bytes, so it
// is built with an explicit length of 8 instead of from a C string.
const std::vector<std::pair<QByteArray, QByteArray>> kSmallPackage{
    {"manifest.json", R"({"model_id":"x"})"},
    {"objects.jsonl", "{}\n{}\n"},
    {"objects.idx", QByteArray("KVOI\1\0\0\0", 8)},
    {"meshes.bin", QByteArray(300, '\x7f')},
    {"views.json", "[]"},
};

// Turns the entry list into the same name-to-bytes map that folderFiles returns, so the entry
// order drops out of the comparison.
Files filesOf(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    Files files;
    for (const auto& [name, body] : entries) files[QString::fromUtf8(name)] = body;
    return files;
}

class ModelFileTest : public ::testing::Test {
protected:
    // The result of mkpath is not checked; a folder that could not be made shows up later as a
    // failed extraction or comparison.
    QString makeFolder(const QString& name) {
        const QString path = temp.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Hundreds of folders are made, each file flushed: in memory where the system offers it.
    static QString tempTemplate() {
        // Returns an empty string when /dev/shm is not writable. The member below then falls back
        // to the system temporary path.
        return QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                   ? QStringLiteral("/dev/shm/qv-model-file-XXXXXX")
                   : QString();
    }
    // tempTemplate() is evaluated twice here, once to test for empty and once to use the result.
    QTemporaryDir temp{tempTemplate().isEmpty() ? QDir::tempPath() + QStringLiteral("/qv-model-file-XXXXXX")
                                                : tempTemplate()};
};

// Extracts `bytes` fed in chunks of `chunk` bytes (0: whole) into a fresh folder.
Files extractChunked(const QByteArray& bytes, const QString& folder, qsizetype chunk) {
    ModelFileExtractor extractor(folder);
    // A chunk of 0 or less means a single chunk of the whole input. The max with 1 keeps the step
    // positive for empty input, where the loop runs zero times and only finish() sees the stream.
    if (chunk <= 0) chunk = std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        extractor.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)));
    extractor.finish();
    return folderFiles(folder);
}

TEST_F(ModelFileTest, WriteThenExtractGivesTheSameFilesInListOrder) {
    struct Row {
        const char* name;
        Files files;
        QStringList order;
    };
    // meshes.bin is 3 MiB (3 << 20 bytes), more than the writer's 1 MiB read buffer. If the copy
    // falls back to reading by hand, it therefore runs over several blocks.
    Files required{{"manifest.json", R"({"model_id":"1"})"},
                   {"objects.jsonl", QByteArray(5000, 'o')},
                   {"objects.idx", QByteArray("\0\1\2\3", 4)},
                   {"meshes.bin", QByteArray(3 << 20, '\xab')}};
    Files withOptional = required;
    withOptional["naming.json"] = "{\"a\":1}";
    withOptional["clashes.json"] = "{}";
    withOptional["views.json"] = "[1]";
    // notes-cache.json is absent from the expected order below, so the writer must leave out a
    // file that is not under a listed name.
    withOptional["notes-cache.json"] = "not part of a model file";
    Files withEmpty = required;
    withEmpty["reference.json"] = QByteArray();
    const QStringList base{"manifest.json", "objects.jsonl", "objects.idx", "meshes.bin"};
    const Row rows[] = {
        {"required only", required, base},
        {"optional files in list order, others left out", withOptional,
         base + QStringList{"clashes.json", "views.json", "naming.json"}},
        {"empty optional file", withEmpty, base + QStringList{"reference.json"}},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString package = makeFolder(QStringLiteral("package%1").arg(index));
        for (const auto& [name, body] : row.files) writeFile(package + QLatin1Char('/') + name, body);
        const QString target = temp.filePath(QStringLiteral("model%1.quenmoor").arg(index));
        ModelFile::writeNow(package, target);

        const QByteArray written = readFile(target);
        const auto header = ModelFile::_parseHeader(written);
        ASSERT_TRUE(header);
        QStringList names;
        std::uint64_t bodies = 0;
        for (const auto& [name, size] : header->entries) {
            names << name;
            bodies += size;
        }
        EXPECT_EQ(names, row.order);
        // The header length plus all body sizes must equal the file size exactly, so nothing may
        // be written between or after the bodies.
        EXPECT_EQ(header->length + bodies, std::uint64_t(written.size()));

        const QString out = makeFolder(QStringLiteral("out%1").arg(index));
        ModelFile::extractFileNow(target, out);
        Files expected;
        // Only the names in the expected order are expected back; any unlisted file in the package
        // must not reappear.
        for (const QString& name : row.order) expected[name] = row.files.at(name);
        EXPECT_EQ(folderFiles(out), expected);
        // After success, no temporary ".yeni" file may remain beside the target, because the
        // rename consumed it.
        EXPECT_EQ(QDir(temp.path()).entryList({"*.yeni"}, QDir::Files | QDir::Hidden), QStringList());
        ++index;
    }
}

TEST_F(ModelFileTest, EntriesInAnotherOrderAreAccepted) {
    // The records are reversed, with manifest.json last, and the extractor must still produce the
    // same files.
    std::vector<std::pair<QByteArray, QByteArray>> entries(kSmallPackage.rbegin(), kSmallPackage.rend());
    EXPECT_EQ(extractChunked(container(entries), makeFolder("out"), 0), filesOf(kSmallPackage));
}

TEST_F(ModelFileTest, AHeaderSplitAtEveryOffsetIsReadTheSame) {
    const QByteArray bytes = container(kSmallPackage);
    const auto header = ModelFile::_parseHeader(bytes);
    ASSERT_TRUE(header);
    for (qsizetype split = 1; split < bytes.size(); ++split) {
        SCOPED_TRACE(split);
        // Any prefix shorter than the header must fail to parse. Longer prefixes are not checked
        // here, only fed to the extractor.
        if (split < qsizetype(header->length)) {
            EXPECT_FALSE(ModelFile::_parseHeader(bytes.first(split)));
        }
        const QString out = makeFolder(QStringLiteral("split%1").arg(split));
        ModelFileExtractor extractor(out);
        // The stream is fed in two parts split at every offset, covering splits inside the magic,
        // the count, a name, a size field and each body.
        extractor.feed(bytes.first(split));
        extractor.feed(QByteArrayView(bytes).sliced(split));
        extractor.finish();
        ASSERT_EQ(folderFiles(out), filesOf(kSmallPackage));
    }
    // One byte per feed is the finest split possible.
    EXPECT_EQ(extractChunked(bytes, makeFolder("bytewise"), 1), filesOf(kSmallPackage));
}

TEST_F(ModelFileTest, DamagedFilesFailWithTheirMessage) {
    const QByteArray good = container(kSmallPackage);
    // Overwrites bytes.size() bytes in place starting at `at`, so the container keeps its length
    // and only the targeted field changes.
    const auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    QByteArray count(4, '\0');
    const auto le = [](std::uint64_t value, int width) {
        QByteArray out;
        appendLe(out, value, width);
        return out;
    };
    const QByteArray name64(64, 'a');
    // Declares 32 entries but holds one record: a 64-byte name with size 0. The expected message
    // is the unlisted name, not damage, which shows that 32 entries and a 64-byte name pass the
    // count checks where 33 and 65 fail.
    QByteArray thirtyTwo("QUORVANEL", 10);
    thirtyTwo.append('\1');
    appendLe(thirtyTwo, 32, 4);
    appendLe(thirtyTwo, 64, 2);
    thirtyTwo.append(name64);
    appendLe(thirtyTwo, 0, 8);
    QByteArray topBit = container(kSmallPackage);
    // The first entry's size field: after the 15 fixed bytes, 2 length bytes and "manifest.json".
    topBit.replace(15 + 2 + 13, 8, le(std::uint64_t(1) << 63 | 3, 8));

    struct Row {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // The field offsets are: magic at 0, version at 10, entry count at 11, first name length at
    // 15. The first record ends at 15 + 2 + 13 + 8 = 38, so "header cut" at 40 stops inside the
    // second record.
    const Row rows[] = {
        {"14 bytes", good.first(14), "Model dosyası yarım"},
        {"empty", QByteArray(), "Model dosyası yarım"},
        {"other magic", patched(0, "QUORVANEX"), "Quenmoor model dosyası değil"},
        {"version 2", patched(10, QByteArray(1, '\2')), "Desteklenmeyen model dosyası sürümü: 2"},
        {"no entries", patched(11, le(0, 4)), "Model dosyası bozuk"},
        {"33 entries", patched(11, le(33, 4)), "Model dosyası bozuk"},
        {"name length 0", patched(15, le(0, 2)), "Model dosyası bozuk"},
        {"name length 65", patched(15, le(65, 2)), "Model dosyası bozuk"},
        {"32 entries and a 64-byte name pass the counts", thirtyTwo,
         "Model dosyasında beklenmeyen içerik: "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"unlisted name", container({{"manifest.json", "{}"}, {"notes-cache.json", "{}"}}),
         "Model dosyasında beklenmeyen içerik: notes-cache.json"},
        {"name twice", container({{"views.json", "[]"}, {"manifest.json", "{}"}, {"views.json", "[]"}}),
         "Model dosyasında beklenmeyen içerik: views.json"},
        {"name not UTF-8", container({{"manifest.json", "{}"}, {"\xff\xfe", "x"}}), "Model dosyası bozuk"},
        {"required entry missing",
         container({{"manifest.json", "{}"}, {"objects.jsonl", ""}, {"meshes.bin", ""}}),
         "Model dosyası eksik"},
        {"size with the top bit set", topBit, "Model dosyası bozuk"},
        {"header cut", good.first(40), "Model dosyası yarım"},
        {"last body one byte short", good.first(good.size() - 1), "Model dosyası yarım"},
        {"one byte too many", good + "x", "Model dosyası bozuk (fazla veri)"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fed as a stream of unknown length, and read from a file whose length is checked first.
        for (bool fromFile : {false, true}) {
            const QString out = makeFolder(QStringLiteral("bad%1-%2").arg(index).arg(fromFile));
            try {
                if (fromFile) {
                    const QString file = temp.filePath(QStringLiteral("bad%1.quenmoor").arg(index));
                    writeFile(file, row.bytes);
                    ModelFile::extractFileNow(file, out);
                } else {
                    extractChunked(row.bytes, out, 7);
                }
                // This is reached only when extraction returned normally. Any exception other than
                // ModelFileFormatError escapes the test body and also fails the test.
                ADD_FAILURE() << "no error, from file: " << fromFile;
            } catch (const ModelFileFormatError& error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(row.message)) << "from file: " << fromFile;
            }
            // With the length known, a body count that cannot fit is refused before any file is made.
            if (fromFile) {
                // This check runs for every row. Every damage in the table must therefore be
                // refused before any entry is written when the length is known from the file.
                EXPECT_EQ(folderFiles(out), Files());
            }
        }
        ++index;
    }
}

TEST_F(ModelFileTest, RandomMutationsNeverCrashOrWriteOutsideTheFolder) {
    const QByteArray good = container(kSmallPackage);
    const QString outer = makeFolder("mutations");
    // The set holds every name the extractor may create, whether required or optional.
    const QSet<QString> listed = [] {
        QSet<QString> names;
        for (const QString& name : ModelFile::requiredEntries() + ModelFile::optionalEntries())
            names.insert(name);
        return names;
    }();
    // The fixed seed makes the 10000 rounds identical from run to run, so a failing round can be
    // reproduced.
    std::mt19937_64 random(20261214);
    int succeeded = 0;
    for (int round = 0; round < 10000; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position is always inside the current bytes, which are never empty here because
            // of the reset at the end of each edit.
            const auto at = qsizetype(random() % std::uint64_t(bytes.size()));
            switch (random() % 4) {
                case 0:
                    bytes[at] = char(random());
                    break;
                case 1:
                    bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
                    break;
                case 2:
                    // Truncating at 0 empties the input; the line below then puts the good
                    // container back.
                    bytes.truncate(at);
                    break;
                default:
                    bytes.insert(at, char(random()));
                    break;
            }
            if (bytes.isEmpty()) bytes = good;
        }
        // The same path is used every round. mkdir fails if the previous round's removal left
        // anything behind.
        const QString out = outer + QStringLiteral("/w");
        ASSERT_TRUE(QDir().mkdir(out));
        try {
            ModelFileExtractor extractor(out);
            // The input is fed in two halves so that mutations meet the stream split as well as
            // whole.
            extractor.feed(bytes.first(bytes.size() / 2));
            extractor.feed(QByteArrayView(bytes).sliced(bytes.size() / 2));
            extractor.finish();
            ++succeeded;
        } catch (const ModelFileFormatError&) {
        }
        // Folders and links count here too: anything in the output folder must carry a listed
        // name.
        for (const QString& name :
             QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ASSERT_TRUE(listed.contains(name)) << name.toStdString();
        ASSERT_TRUE(QDir(out).removeRecursively());
        // The parent must be empty once the output folder is gone, so nothing was written beside
        // it through a mutated name.
        ASSERT_EQ(
            QDir(outer).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }
    EXPECT_GT(succeeded, 0);  // flips inside bodies still extract
}

TEST_F(ModelFileTest, ExistingFilesInTheFolderAreNeverWrittenThrough) {
    const QString out = makeFolder("out");
    const QString elsewhere = temp.filePath("elsewhere.txt");
    writeFile(elsewhere, "keep");
    // views.json is a link to a file outside the folder. Extraction must fail with FileSystemError
    // rather than write through the link, and the linked file must keep "keep".
    ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/views.json")));
    EXPECT_THROW(extractChunked(container(kSmallPackage), out, 0), FileSystemError);
    EXPECT_EQ(readFile(elsewhere), "keep");
}

class WriterTest : public ModelFileTest {
protected:
    // Each writer test starts from kSmallPackage and a target that already holds "previous
    // export". This lets a failed export be checked for leaving the old file untouched.
    void SetUp() override {
        package = makeFolder("package");
        for (const auto& [name, body] : kSmallPackage)
            writeFile(package + QLatin1Char('/') + QString::fromUtf8(name), body);
        target = temp.filePath("model.quenmoor");
        writeFile(target, "previous export");
    }
    // The hook is a file-scope pointer in the writer and would otherwise stay set for the tests
    // that follow.
    void TearDown() override { detail::setBeforeBodiesHookForTests(nullptr); }

    // Returns the message of the ImportFailure, or "<no failure>" on success. Other exception
    // types escape to the test.
    QString failureOf() {
        try {
            ModelFile::writeNow(package, target);
        } catch (const ImportFailure& failure) {
            EXPECT_FALSE(failure.cancelled());
            return failure.message();
        }
        return QStringLiteral("<no failure>");
    }
    QStringList leftovers() const {
        // The writer names its temporary files target + "." + 16 hex digits + ".yeni". Only the
        // top of the temporary folder is searched.
        return QDir(temp.path()).entryList({"*.yeni"}, QDir::Files | QDir::Hidden);
    }

    QString package;
    QString target;
};

// A global, because the hook is a plain function pointer: the captureless lambdas below can only
// reach the path through it.
QString hookedMeshes;

TEST_F(WriterTest, AFileChangedDuringTheExportFailsAndKeepsThePreviousTarget) {
    struct Row {
        const char* name;
        detail::BeforeBodiesHook hook;
    };
    // The hook runs after the header has recorded meshes.bin as 300 bytes and before the bodies
    // are copied. Shrinking it to 10 or growing it to 304 makes copyBody's size check fail.
    const Row rows[] = {
        {"shrunk", [](const QString&) { QFile(hookedMeshes).resize(10); }},
        {"grown",
         [](const QString&) {
             QFile file(hookedMeshes);
             file.open(QIODevice::Append);
             file.write("more");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The 300-byte body is restored on every row, so each hook starts from the size the header
        // will record.
        writeFile(package + QStringLiteral("/meshes.bin"), QByteArray(300, '\x7f'));
        hookedMeshes = package + QStringLiteral("/meshes.bin");
        detail::setBeforeBodiesHookForTests(row.hook);
        // The temporary file is created after the hook runs. The failure is therefore raised
        // during the copy, after which the writer unlinks the temporary file, and the next checks
        // confirm both the target and the folder.
        EXPECT_EQ(failureOf(), QStringLiteral("Model dosyası yazılamadı: ") + hookedMeshes +
                                   QStringLiteral(": dosya okunurken değişti"));
        EXPECT_EQ(readFile(target), "previous export");
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(WriterTest, FailuresNameTheirCauseAndLeaveTheTarget) {
    QFile::remove(package + QStringLiteral("/objects.idx"));
    // A missing required entry raises ImportFailure directly from the writer. writeNow wraps only
    // FileSystemError, so no "could not be written" prefix appears here.
    EXPECT_EQ(failureOf(), QStringLiteral("Model paketi eksik: objects.idx yok."));
    EXPECT_EQ(readFile(target), "previous export");

    writeFile(package + QStringLiteral("/objects.idx"), "idx");
    // Creating the temporary file fails with ENOENT, not EEXIST, so createTemporary throws at once
    // instead of retrying, and it names the target.
    target = temp.filePath("no-such-folder/model.quenmoor");
    // Only the start of the message is compared, because the system's error text follows it.
    EXPECT_TRUE(failureOf().startsWith(QStringLiteral("Model dosyası yazılamadı: ") + target));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(WriterTest, OnlyFilesCountUnderTheListedNamesAndFailuresNameTheChosenTarget) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        QString failure;     // "" when the export succeeds
        QStringList absent;  // entry names the written container must not hold
    };
    const auto folderAt = [&](const char* name) {
        const QString path = package + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(path);
        QDir().mkpath(path);
    };
    // stat follows the link and finds nothing, so the name counts as missing. The result of
    // QFile::link is not checked.
    const auto linkToNothingAt = [&](const char* name) {
        const QString path = package + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(path);
        QFile::link(temp.filePath(QStringLiteral("nothing-here")), path);
    };
    const Row rows[] = {
        {"a folder in place of a required file",
         [&] { folderAt("objects.idx"); },
         QStringLiteral("Model paketi eksik: objects.idx yok."),
         {}},
        {"a link to nothing in place of a required file",
         [&] { linkToNothingAt("meshes.bin"); },
         QStringLiteral("Model paketi eksik: meshes.bin yok."),
         {}},
        {"a folder in place of an optional file is skipped",
         [&] { folderAt("views.json"); },
         QString(),
         {QStringLiteral("views.json")}},
        {"a link to nothing in place of an optional file is skipped",
         [&] { linkToNothingAt("notes.json"); },
         QString(),
         {QStringLiteral("notes.json")}},
        {"an unwritable target is named as chosen",
         [&] { target = temp.filePath(QStringLiteral("no-such-folder/model.quenmoor")); },
         QStringLiteral("Model dosyası yazılamadı: ") +
             temp.filePath(QStringLiteral("no-such-folder/model.quenmoor")) +
             QStringLiteral(": No such file or directory"),
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh package (views.json among its files) and a previous export at the target.
        QDir(package).removeRecursively();
        SetUp();
        // notes.json is written first so that the link-to-nothing row replaces a real file.
        writeFile(package + QStringLiteral("/notes.json"), "{}");
        row.arrange();
        if (!row.failure.isEmpty()) {
            EXPECT_EQ(failureOf(), row.failure);
            // For the unwritable-target row, no file exists at the target, so the previous content
            // is checked only where a target exists.
            if (QFileInfo::exists(target)) EXPECT_EQ(readFile(target), "previous export");
        } else {
            ModelFile::writeNow(package, target);
            const QByteArray written = readFile(target);
            EXPECT_TRUE(written.startsWith(QByteArray("QUORVANEL", 10)));
            EXPECT_TRUE(written.contains("meshes.bin"));
            // Each absent name is searched for in the whole written file, header and bodies alike.
            for (const QString& name : row.absent)
                EXPECT_FALSE(written.contains(name.toUtf8())) << name.toStdString();
        }
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST(ModelFileNames, RecognisedExtensionsInAnyCase) {
    // Both extensions are matched in any letter case, and only the last suffix counts. A bare
    // ".quorvanel" is accepted, while "quenmoor" without a dot is not.
    const std::pair<const char*, bool> rows[] = {
        {"/a/gemi.quenmoor", true}, {"GEMI.QUENMOOR", true}, {"x.Quorvanel", true}, {"x.quenmoor.pdf", false},
        {"x.3dm", false},           {"quenmoor", false},     {".quorvanel", true},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(ModelFile::isModelFile(QString::fromUtf8(path)), expected) << path;
}

}  // namespace
}  // namespace qv
