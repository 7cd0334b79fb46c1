// cradlewise-cli analyse and code, run as the user runs them: every field of
// every record compared with what the window's handlers show for the same
// figure, the verdict with what the window's verdict helper says.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/csv.h"
#include "core/design_code.h"
#include "core/plain_model.h"
#include "topology/verdict.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

namespace cw {
namespace {

// status stays -1 unless the program exits normally; a crash also gives -1.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Closing the write channel after writing the input lets the program see end of input; a call with
// no input closes it at once. The wait allows up to 600000 ms, and both output streams are read
// only after the process ends.
CliRun runCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(CRADLEWISE_CLI_PROGRAM), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    CliRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Splits on '\n' and parses each piece as one JSON object. A trailing newline adds no empty
// record: for "a\nb\n" the pieces are "a" at 0 and "b" at 2, then pos reaches 4, the size. A line
// that fails to parse is reported but still pushed as an empty object, so record counts keep
// matching line counts.
std::vector<QJsonObject> jsonLines(const std::string& text) {
    std::vector<QJsonObject> records;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        records.push_back(doc.object());
    }
    return records;
}

// Qt gives an empty string for a value that is not a string, so a null or missing field compares
// equal to "".
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// What the window shows for one typed text: Check Input, then Analyse
// Sequence, on the handlers.
struct Shown {
    std::string checkMessage;  // empty when accepted
    // sequence is SeqMemo after Check Input; remaining and message are SeqMemo and Label8 after
    // Analyse Sequence.
    std::string sequence, remaining, message;
    bool unravels = false;
    // terms are the checked figure; remainingTerms are what analysis leaves, empty when it
    // unravels.
    std::vector<int> terms, remainingTerms;
};

// A new model and form are built for each call, so nothing carries over between inputs; the sample
// list is filled before FormCreate. A refused input, such as "1 2 -1 -2", which the code test
// compares with the CLI's check, stops after Check Input with only checkMessage set.
Shown windowShows(const std::string& text) {
    PlainModel win;
    std::vector<std::string> items;
    for (auto item : kSampleItems) items.emplace_back(item);
    win.setSamplesItems(items);
    TLOM01 lom(win);
    lom.FormCreate();
    win.setText(Control::Inputpanel, text);
    lom.Button1Click();
    Shown s;
    if (lom.state().CSlen == 0) {
        s.checkMessage = win.text(Control::Label8);
        return s;
    }
    s.sequence = win.text(Control::SeqMemo);
    // Only the first CSlen entries of Terms belong to the figure.
    s.terms.assign(lom.state().Terms.begin(), lom.state().Terms.begin() + lom.state().CSlen);
    lom.Button2Click();
    s.remaining = win.text(Control::SeqMemo);
    s.message = win.text(Control::Label8);
    // The figure unravels when Analyse Sequence leaves it empty.
    s.unravels = lom.state().CSlen == 0;
    s.remainingTerms.assign(lom.state().Terms.begin(), lom.state().Terms.begin() + lom.state().CSlen);
    return s;
}

// The verdicts of the window's helper process on these sequences.
std::vector<topology::Verdict> helperVerdicts(const std::vector<std::vector<int>>& sequences) {
    // One sequence per line, each term followed by a space: {1, -2} becomes "1 -2 \n".
    QByteArray input;
    for (const auto& terms : sequences) {
        for (int t : terms) input += QByteArray::number(t) + ' ';
        input += '\n';
    }
    QProcess p;
    p.start(QStringLiteral(CRADLEWISE_VERDICT_HELPER), {});
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    std::vector<topology::Verdict> verdicts;
    // Empty lines are skipped and unparseable lines are reported and dropped, so a caller's size
    // check catches a missing verdict. Verdicts are taken to come back in input order.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const auto v = topology::fromLine(line.toStdString());
        EXPECT_TRUE(v.has_value()) << line.toStdString();
        if (v) verdicts.push_back(*v);
    }
    return verdicts;
}

// Only NotPlanar is written differently from kindWord, as "not planar".
std::string verdictText(topology::Verdict::Kind k) {
    return k == topology::Verdict::NotPlanar ? "not planar" : std::string(topology::kindWord(k));
}

// Compares one record with what the window shows for its input.
void expectRecordMatchesWindow(const QJsonObject& rec, const topology::Verdict* verdict) {
    // The window's view is rebuilt from the record's own input, so callers check that input
    // separately. verdict is null exactly when the input is refused or unravels, since neither is
    // sent to the helper.
    const std::string input = str(rec["input"]);
    const Shown s = windowShows(input);
    SCOPED_TRACE(input);
    const QStringList fields = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                "remaining", "message", "verdict", "knot", "design", "shape"};
    // Only the number of keys is compared with this list. The lookups below catch a missing key,
    // because a missing key is undefined rather than null.
    EXPECT_EQ(rec.keys().size(), fields.size());
    // A refused input carries the window's refusal text in check, and every analysis field must be
    // JSON null.
    if (!s.checkMessage.empty()) {
        EXPECT_EQ(str(rec["check"]), s.checkMessage);
        for (const char* key : {"sequence", "unravels", "remaining", "message", "verdict", "knot", "design", "shape"})
            EXPECT_TRUE(rec[key].isNull()) << key;
        return;
    }
    EXPECT_EQ(str(rec["check"]), "ok");
    EXPECT_EQ(str(rec["sequence"]), s.sequence);
    EXPECT_EQ(rec["unravels"].toBool(), s.unravels);
    // toBool gives false for a missing or non-boolean value, which would slip past the line above
    // whenever the figure does not unravel.
    EXPECT_TRUE(rec["unravels"].isBool());
    EXPECT_EQ(str(rec["remaining"]), s.remaining);
    EXPECT_EQ(str(rec["message"]), s.message);
    // The codes come from the checked figure, not from what analysis leaves.
    const auto codes = figureCodes(s.terms);
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(str(rec["design"]), codes->design);
    EXPECT_EQ(str(rec["shape"]), codes->shape);
    // An unravelled figure is "unknot" without asking the helper, and has no knot name.
    if (s.unravels) {
        EXPECT_EQ(str(rec["verdict"]), "unknot");
        EXPECT_TRUE(rec["knot"].isNull());
    } else {
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(str(rec["verdict"]), verdictText(verdict->kind));
        // A knot name appears only for a Knotted verdict that has a name; otherwise knot must be
        // null.
        if (verdict->kind == topology::Verdict::Knotted && !verdict->name.empty())
            EXPECT_EQ(str(rec["knot"]), verdict->name);
        else
            EXPECT_TRUE(rec["knot"].isNull());
    }
}

// One record per catalogue sample, in catalogue order.
TEST(CliAnalyse, TheTwelveSamplesAsTheWindowShowsThem) {
    const CliRun run = runCli({"analyse", "--jobs", "2", QStringLiteral(CRADLEWISE_SAMPLES_CSV)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = jsonLines(run.out);
    ASSERT_EQ(records.size(), kSampleCatalogue.size());

    // Only figures that analysis does not empty are sent to the helper. v advances only for those,
    // so if left holds A, empty, B, record 0 gets verdicts[0], record 1 gets null and record 2
    // gets verdicts[1].
    std::vector<std::vector<int>> left;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Shown s = windowShows(std::string(kSampleCatalogue[k].sequence));
        left.push_back(s.remainingTerms);
    }
    std::vector<std::vector<int>> asked;
    for (const auto& terms : left)
        if (!terms.empty()) asked.push_back(terms);
    const auto verdicts = helperVerdicts(asked);
    ASSERT_EQ(verdicts.size(), asked.size());

    std::size_t v = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QJsonObject& rec = records[k];
        const SampleEntry& sample = kSampleCatalogue[k];
        EXPECT_EQ(str(rec["file"]), CRADLEWISE_SAMPLES_CSV);
        EXPECT_EQ(rec["line"].toInt(), static_cast<int>(k) + 2);
        // The file's names are the list items' names, without the source.
        EXPECT_EQ(std::string(sample.name).rfind(str(rec["name"]), 0), 0u) << str(rec["name"]);
        EXPECT_EQ(str(rec["input"]), sample.sequence);
        expectRecordMatchesWindow(rec, left[k].empty() ? nullptr : &verdicts[v]);
        if (!left[k].empty()) ++v;
    }
}

TEST(CliAnalyse, PlainTextWithNamesCommentsAndRefusals) {
    const std::string text =
        "# a comment\n"
        "\n"
        "Opening A\t-1 -2 2 1\r\n"
        "1 -2 3 -1 2 -3\n"
        "   \n"
        "1 2 -1 -2\n"
        "broken\t1 1\n"
        "odd \"name\" é\t5-3\n"
        "\n";
    const CliRun run = runCli({"analyse", "--jobs", "1", "-"}, QByteArray::fromStdString(text));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = jsonLines(run.out);
    ASSERT_EQ(records.size(), 5u);
    const int lines[] = {3, 4, 6, 7, 8};
    const char* names[] = {"Opening A", nullptr, nullptr, "broken", "odd \"name\" é"};
    const char* inputs[] = {"-1 -2 2 1", "1 -2 3 -1 2 -3", "1 2 -1 -2", "1 1", "5-3"};
    std::vector<std::vector<int>> asked = {windowShows("1 -2 3 -1 2 -3").remainingTerms};
    const auto verdicts = helperVerdicts(asked);
    ASSERT_EQ(verdicts.size(), 1u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(str(records[k]["file"]), "-");
        EXPECT_EQ(records[k]["line"].toInt(), lines[k]);
        if (names[k])
            EXPECT_EQ(str(records[k]["name"]), names[k]);
        else
            EXPECT_TRUE(records[k]["name"].isNull());
        EXPECT_EQ(str(records[k]["input"]), inputs[k]);
        expectRecordMatchesWindow(records[k], k == 1 ? &verdicts[0] : nullptr);
    }
    EXPECT_EQ(str(records[1]["knot"]), "3_1");
    EXPECT_NE(str(records[3]["check"]), "ok");
}

// Runs with 1 and 3 jobs, so the comparison also covers the job count.
TEST(CliAnalyse, CsvOutputKeepsTheExtraColumnsAndMatchesTheJson) {
    const CliRun json = runCli({"analyse", "--jobs", "1", QStringLiteral(CRADLEWISE_SAMPLES_CSV)});
    const CliRun csvRun = runCli({"analyse", "--csv", "--jobs", "3", QStringLiteral(CRADLEWISE_SAMPLES_CSV)});
    ASSERT_EQ(json.status, 0);
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    csv::Error error;
    const auto table = csv::read(csvRun.out, error);
    ASSERT_TRUE(table.has_value()) << error.text();
    const std::vector<std::string> header = {"file",      "line",    "name",    "input", "check",  "sequence", "unravels",
                                             "remaining", "message", "verdict", "knot",  "design", "shape",    "source"};
    EXPECT_EQ(table->header, header);
    std::ifstream in(CRADLEWISE_SAMPLES_CSV, std::ios::binary);
    const std::string samplesText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto samples = csv::read(samplesText, error);
    ASSERT_TRUE(samples.has_value());
    const auto records = jsonLines(json.out);
    ASSERT_EQ(table->rows.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& row = table->rows[k];
        // c + 1 < header.size() leaves out the last column, source, which has no JSON field and is
        // checked on its own.
        for (std::size_t c = 0; c + 1 < header.size(); ++c) {
            const QJsonValue v = records[k][QString::fromStdString(header[c])];
            const std::string expected = v.isNull() ? "" : v.isBool() ? (v.toBool() ? "true" : "false")
                                         : v.isDouble() ? std::to_string(v.toInt())
                                                        : str(v);
            EXPECT_EQ(row[c], expected) << header[c];
        }
        // source is the samples file's third column, copied unchanged.
        EXPECT_EQ(row.back(), samples->rows[k][2]);
    }
}

TEST(CliAnalyse, TextIsEscapedAndKeptAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("escapes.csv");
    {
        // The name field holds a backslash and doubled quotes, the sequence a CRLF inside quotes,
        // and the notes a tab.
        std::ofstream(path.toStdString(), std::ios::binary)
            << "name,sequence,notes\r\n\"Ng\u0101 \\ \"\"one\"\"\",\"-1 -2 2 1\r\n3 -3\",\"tab\there\"\r\n";
    }
    const CliRun csvRun = runCli({"analyse", "--jobs", "1", path});
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    auto records = jsonLines(csvRun.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(str(records[0]["name"]), "Ng\u0101 \\ \"one\"");
    EXPECT_EQ(str(records[0]["input"]), "-1 -2 2 1\r\n3 -3");
    // The JSON record must write the CR and LF of the input as escapes, keeping one record per
    // line.
    EXPECT_NE(csvRun.out.find("\\r\\n"), std::string::npos);  // written as escapes, not raw breaks
    // A null verdict is passed: this two-line input must be refused or unravel.
    expectRecordMatchesWindow(records[0], nullptr);

    // A byte that is not UTF-8 in a plain file becomes U+FFFD; the line stays valid JSON.
    const CliRun plain = runCli({"analyse", "--jobs", "1", "-"}, QByteArray("bad \xff name\t1 -1\n"));
    ASSERT_EQ(plain.status, 0);
    records = jsonLines(plain.out);
    ASSERT_EQ(records.size(), 1u);
    // EF BF BD is the UTF-8 form of U+FFFD.
    EXPECT_EQ(str(records[0]["name"]), "bad \xEF\xBF\xBD name");
}

// What a spreadsheet on Windows saves in a European locale: semicolons and
// Windows-1252 bytes, a field holding a semicolon in quotes.
TEST(CliAnalyse, ReadsASemicolonWindows1252File) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("excel.csv");
    {
        std::ofstream(path.toStdString(), std::ios::binary)
            << "name;sequence;notes\r\n\"Caf\xE9; \x80 5\";1 -2 3 -1 2 -3;na\xEFve\r\nOpening A;-1 -2 2 1;\x93x\x94\r\n";
    }
    // The expected names and notes are the UTF-8 forms of the characters the file wrote in
    // Windows-1252. The quoted semicolon stays part of the name.
    const char* names[] = {"Caf\xC3\xA9; \xE2\x82\xAC 5", "Opening A"};
    const char* notes[] = {"na\xC3\xAFve", "\xE2\x80\x9Cx\xE2\x80\x9D"};
    const CliRun run = runCli({"analyse", "--jobs", "1", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = jsonLines(run.out);
    ASSERT_EQ(records.size(), 2u);
    const auto verdicts = helperVerdicts({windowShows("1 -2 3 -1 2 -3").remainingTerms});
    ASSERT_EQ(verdicts.size(), 1u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k]["line"].toInt(), static_cast<int>(k) + 2);
        EXPECT_EQ(str(records[k]["name"]), names[k]);
        expectRecordMatchesWindow(records[k], k == 0 ? &verdicts[0] : nullptr);
    }
    // The file's own column comes through in UTF-8.
    const CliRun csvRun = runCli({"analyse", "--csv", "--jobs", "1", path});
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    csv::Error error;
    const auto table = csv::read(csvRun.out, error);
    ASSERT_TRUE(table.has_value()) << error.text();
    // The file's extra notes column comes after the fixed columns.
    ASSERT_EQ(table->header.back(), "notes");
    ASSERT_EQ(table->rows.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(table->rows[k].back(), notes[k]);
}

// No file is named, so standard input is read. Each sample is followed by "1 2", which doubles the
// record count. The "--jobs=3" and "--timeout=20" forms are also covered.
TEST(CliAnalyse, SameOutputWithAnyNumberOfJobs) {
    std::string text;
    for (const auto& s : kSampleCatalogue) text += std::string(s.sequence) + "\n1 2\n";
    const CliRun one = runCli({"analyse", "--jobs", "1", "--timeout", "20"}, QByteArray::fromStdString(text));
    const CliRun three = runCli({"analyse", "--jobs=3", "--timeout=20"}, QByteArray::fromStdString(text));
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(three.status, 0);
    EXPECT_EQ(jsonLines(one.out).size(), 2 * kSampleCatalogue.size());
    EXPECT_EQ(one.out, three.out);
}

// From files the workers start before the input is read and read it
// themselves (two jobs on this machine's cores); with more jobs than cores
// they start after it. Both give what one job gives, in JSON and in CSV
// with extra columns; a file error is told once.
TEST(CliAnalyse, SameOutputFromFilesWithAnyNumberOfJobs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath("figures.txt");
    const QString table = dir.filePath("figures.csv");
    {
        std::ofstream p(plain.toStdString());
        std::ofstream c(table.toStdString());
        c << "name,sequence,society\n";
        int k = 0;
        for (const auto& s : kSampleCatalogue) {
            p << "sample " << k << "\t" << s.sequence << "\n1 2\n";
            // The sequence is quoted, and the extra column holds a comma inside quotes.
            c << "sample " << k << ",\"" << s.sequence << "\",\"a, b\"\n";
            ++k;
        }
    }
    // A single plain file, and a plain file followed by a CSV one, each in JSON and in CSV output.
    for (const QStringList& files : {QStringList{plain}, QStringList{plain, table}}) {
        for (const QStringList& format : {QStringList{}, QStringList{"--csv"}}) {
            const QStringList args = QStringList{"analyse", "--timeout", "20"} + format;
            const CliRun one = runCli(args + QStringList{"--jobs", "1"} + files);
            ASSERT_EQ(one.status, 0) << one.err;
            ASSERT_FALSE(one.out.empty());
            for (const char* jobs : {"2", "3"}) {
                const CliRun more = runCli(args + QStringList{"--jobs", jobs} + files);
                EXPECT_EQ(more.status, 0) << more.err;
                EXPECT_EQ(more.out, one.out) << jobs << " jobs, " << files.join(' ').toStdString();
            }
        }
    }
    // A missing second file gives status 2 and an empty standard output, even though the first
    // file reads, with the message printed once.
    const CliRun missing = runCli({"analyse", "--jobs", "2", plain, dir.filePath("missing.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(missing.err, "cradlewise-cli analyse: cannot read " + dir.filePath("missing.txt").toStdString() +
                               ": No such file or directory\n");
}

// Thousands of figures, handed to the workers in runs that shrink toward the
// end: every record once, in input order, the same bytes with 1, 2 and 3
// jobs, from a plain file (with a byte order mark, CRLF line ends, comments
// and blank lines) and from a collection, each large enough to be read into
// memory of its own; and the plain file gives what the same bytes give from
// standard input, which is read another way.
TEST(CliAnalyse, ManyFiguresSameBytesWithAnyNumberOfJobs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string plain = dir.filePath("many.txt").toStdString();
    const std::string table = dir.filePath("many.csv").toStdString();
    // A fixed seed makes the generated figures the same on every run.
    std::mt19937 random(20240611);
    std::string text = "\xEF\xBB\xBF# figures\r\n";
    std::string collection = "name,sequence,kept\n";
    std::vector<int> lines;  // the plain file's line of each figure
    int line = 1;
    constexpr int kFigures = 4000;
    for (int k = 0; k < kFigures; ++k) {
        // Each crossing once over and once under, in a random order: some
        // are plane figures, most are not; now and then a refused line.
        std::vector<int> terms;
        // Between 1 and 7 crossings, each c appearing as c and -c.
        const int crossings = 1 + static_cast<int>(random() % 7);
        for (int c = 1; c <= crossings; ++c) terms.insert(terms.end(), {c, -c});
        std::shuffle(terms.begin(), terms.end(), random);
        std::string sequence;
        for (int t : terms) sequence += (sequence.empty() ? "" : " ") + std::to_string(t);
        // Every 97th figure, k = 0 included, gets an invalid sequence, but it still yields a
        // record, as the count check shows.
        if (k % 97 == 0) sequence = "1 2 x";
        if (k % 50 == 0) {
            text += "\r\n";
            ++line;
        }
        text += "f" + std::to_string(k) + "\t" + sequence + "\r\n";
        lines.push_back(++line);
        // The third column holds k * 7 and a comma, quoted.
        collection += "f" + std::to_string(k) + ",\"" + sequence + "\",\"" + std::to_string(k * 7) + ", x\"\n";
    }
    ASSERT_GT(text.size(), 100000u);
    ASSERT_GT(collection.size(), 100000u);
    std::ofstream(plain, std::ios::binary) << text;
    std::ofstream(table, std::ios::binary) << collection;

    struct Case {
        std::string file;
        bool csv;
    };
    for (const Case& c : {Case{plain, false}, Case{plain, true}, Case{table, false}, Case{table, true}}) {
        SCOPED_TRACE(c.file + (c.csv ? " as CSV" : ""));
        QStringList args = {"analyse", "--timeout", "20"};
        if (c.csv) args << "--csv";
        const CliRun one = runCli(args + QStringList{"--jobs", "1", QString::fromStdString(c.file)});
        ASSERT_EQ(one.status, 0) << one.err;
        if (!c.csv) {
            const auto records = jsonLines(one.out);
            ASSERT_EQ(records.size(), static_cast<std::size_t>(kFigures));
            for (std::size_t k = 0; k < records.size(); ++k) {
                EXPECT_EQ(str(records[k]["name"]), "f" + std::to_string(k));
                // Line numbers are checked only for the plain file, since the CSV rows follow
                // other line numbers.
                if (c.file == plain) {
                    EXPECT_EQ(records[k]["line"].toInt(), lines[k]);
                }
            }
        }
        for (const char* jobs : {"2", "3"}) {
            const CliRun more = runCli(args + QStringList{"--jobs", jobs, QString::fromStdString(c.file)});
            EXPECT_EQ(more.status, 0) << more.err;
            // EXPECT_TRUE on == keeps a failure from printing two outputs of several thousand
            // lines.
            EXPECT_TRUE(more.out == one.out) << jobs << " jobs: the output differs";
        }
        if (c.file == plain && !c.csv) {
            // From standard input the records name "-" as their file.
            const CliRun piped = runCli({"analyse", "--timeout", "20", "--jobs", "2", "-"}, QByteArray::fromStdString(text));
            ASSERT_EQ(piped.status, 0) << piped.err;
            std::string expected = one.out;
            // The replacement depends on each record starting with the file key written exactly in
            // this form. Counting one replacement per figure shows that every record was
            // rewritten.
            const std::string named = "{\"file\": \"" + plain + "\", ";
            std::size_t replaced = 0;
            for (std::size_t at = expected.find(named); at != std::string::npos; at = expected.find(named, at + 1)) {
                expected.replace(at, named.size(), "{\"file\": \"-\", ");
                ++replaced;
            }
            EXPECT_EQ(replaced, static_cast<std::size_t>(kFigures));
            EXPECT_TRUE(piped.out == expected) << "standard input gives other records";
        }
    }
}

TEST(CliAnalyse, UsageAndFileErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.csv");
    const QString noName = dir.filePath("noname.csv");
    {
        std::ofstream(bad.toStdString()) << "name,sequence\nA,1 -1\nB,\"1 -1\" x\n";
        // The header has title where name is expected.
        std::ofstream(noName.toStdString()) << "title,sequence\nA,1 -1\n";
    }
    struct Case {
        QStringList args;
        const char* words;
    };
    const Case cases[] = {
        {{"analyse", dir.filePath("missing.txt")}, "cannot read"},
        {{"analyse", bad}, "line 3, column 9"},
        {{"analyse", noName}, "no \"name\" column"},
        {{"analyse", "--jobs", "0"}, "--jobs"},
        {{"analyse", "--jobs"}, "needs a value"},
        {{"analyse", "--timeout", "soon"}, "--timeout"},
        {{"analyse", "--frobnicate"}, "unexpected argument"},
        {{"analyse", dir.path()}, "directory"},
        {{"code"}, "Usage"},
    };
    // Every usage or file error gives status 2, an empty standard output, and a message containing
    // the listed words.
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
}

TEST(CliCode, CodesOrTheCheckMessage) {
    // On success, each argument gives one record with exactly sequence, design and shape, and the
    // trefoil started at another term gets the same design.
    const CliRun ok = runCli({"code", "1 -2 3 -1 2 -3", "-3 1 -2 3 -1 2", "-1 -2 2 1"});
    EXPECT_EQ(ok.status, 0);
    auto records = jsonLines(ok.out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(str(records[0]["sequence"]), "1 -2 3 -1 2 -3");
    EXPECT_EQ(str(records[0]["design"]), figureCodes(std::vector<int>{1, -2, 3, -1, 2, -3})->design);
    EXPECT_EQ(str(records[1]["design"]), str(records[0]["design"]));  // the same trefoil started elsewhere
    EXPECT_EQ(str(records[2]["shape"]), figureCodes(std::vector<int>{-1, -2, 2, 1})->shape);
    EXPECT_EQ(records[0].keys().size(), 3);

    // One refused argument makes the status 1. The accepted "1 -1" keeps its design, while the
    // refused one carries the window's check message and no design.
    const CliRun refused = runCli({"code", "1 -1", "1 2 -1 -2"});
    EXPECT_EQ(refused.status, 1);
    records = jsonLines(refused.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].contains("design"));
    EXPECT_EQ(str(records[1]["check"]), windowShows("1 2 -1 -2").checkMessage);
    EXPECT_FALSE(records[1].contains("design"));
}

}  // namespace
}  // namespace cw
