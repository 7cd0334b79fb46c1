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

#include <fstream>
#include <map>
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

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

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

std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// What the window shows for one typed text: Check Input, then Analyse
// Sequence, on the handlers.
struct Shown {
    std::string checkMessage;  // empty when accepted
    std::string sequence, remaining, message;
    bool unravels = false;
    std::vector<int> terms, remainingTerms;
};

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
    s.terms.assign(lom.state().Terms.begin(), lom.state().Terms.begin() + lom.state().CSlen);
    lom.Button2Click();
    s.remaining = win.text(Control::SeqMemo);
    s.message = win.text(Control::Label8);
    s.unravels = lom.state().CSlen == 0;
    s.remainingTerms.assign(lom.state().Terms.begin(), lom.state().Terms.begin() + lom.state().CSlen);
    return s;
}

// The verdicts of the window's helper process on these sequences.
std::vector<topology::Verdict> helperVerdicts(const std::vector<std::vector<int>>& sequences) {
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
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const auto v = topology::fromLine(line.toStdString());
        EXPECT_TRUE(v.has_value()) << line.toStdString();
        if (v) verdicts.push_back(*v);
    }
    return verdicts;
}

std::string verdictText(topology::Verdict::Kind k) {
    return k == topology::Verdict::NotPlanar ? "not planar" : std::string(topology::kindWord(k));
}

// Compares one record with what the window shows for its input.
void expectRecordMatchesWindow(const QJsonObject& rec, const topology::Verdict* verdict) {
    const std::string input = str(rec["input"]);
    const Shown s = windowShows(input);
    SCOPED_TRACE(input);
    const QStringList fields = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                "remaining", "message", "verdict", "knot", "design", "shape"};
    EXPECT_EQ(rec.keys().size(), fields.size());
    if (!s.checkMessage.empty()) {
        EXPECT_EQ(str(rec["check"]), s.checkMessage);
        for (const char* key : {"sequence", "unravels", "remaining", "message", "verdict", "knot", "design", "shape"})
            EXPECT_TRUE(rec[key].isNull()) << key;
        return;
    }
    EXPECT_EQ(str(rec["check"]), "ok");
    EXPECT_EQ(str(rec["sequence"]), s.sequence);
    EXPECT_EQ(rec["unravels"].toBool(), s.unravels);
    EXPECT_TRUE(rec["unravels"].isBool());
    EXPECT_EQ(str(rec["remaining"]), s.remaining);
    EXPECT_EQ(str(rec["message"]), s.message);
    const auto codes = figureCodes(s.terms);
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(str(rec["design"]), codes->design);
    EXPECT_EQ(str(rec["shape"]), codes->shape);
    if (s.unravels) {
        EXPECT_EQ(str(rec["verdict"]), "unknot");
        EXPECT_TRUE(rec["knot"].isNull());
    } else {
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(str(rec["verdict"]), verdictText(verdict->kind));
        if (verdict->kind == topology::Verdict::Knotted && !verdict->name.empty())
            EXPECT_EQ(str(rec["knot"]), verdict->name);
        else
            EXPECT_TRUE(rec["knot"].isNull());
    }
}

TEST(CliAnalyse, TheTwelveSamplesAsTheWindowShowsThem) {
    const CliRun run = runCli({"analyse", "--jobs", "2", QStringLiteral(CRADLEWISE_SAMPLES_CSV)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = jsonLines(run.out);
    ASSERT_EQ(records.size(), kSampleCatalogue.size());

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
        for (std::size_t c = 0; c + 1 < header.size(); ++c) {
            const QJsonValue v = records[k][QString::fromStdString(header[c])];
            const std::string expected = v.isNull() ? "" : v.isBool() ? (v.toBool() ? "true" : "false")
                                         : v.isDouble() ? std::to_string(v.toInt())
                                                        : str(v);
            EXPECT_EQ(row[c], expected) << header[c];
        }
        EXPECT_EQ(row.back(), samples->rows[k][2]);
    }
}

TEST(CliAnalyse, TextIsEscapedAndKeptAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("escapes.csv");
    {
        std::ofstream(path.toStdString(), std::ios::binary)
            << "name,sequence,notes\r\n\"Ng\u0101 \\ \"\"one\"\"\",\"-1 -2 2 1\r\n3 -3\",\"tab\there\"\r\n";
    }
    const CliRun csvRun = runCli({"analyse", "--jobs", "1", path});
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    auto records = jsonLines(csvRun.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(str(records[0]["name"]), "Ng\u0101 \\ \"one\"");
    EXPECT_EQ(str(records[0]["input"]), "-1 -2 2 1\r\n3 -3");
    EXPECT_NE(csvRun.out.find("\\r\\n"), std::string::npos);  // written as escapes, not raw breaks
    expectRecordMatchesWindow(records[0], nullptr);

    // A byte that is not UTF-8 in a plain file becomes U+FFFD; the line stays valid JSON.
    const CliRun plain = runCli({"analyse", "--jobs", "1", "-"}, QByteArray("bad \xff name\t1 -1\n"));
    ASSERT_EQ(plain.status, 0);
    records = jsonLines(plain.out);
    ASSERT_EQ(records.size(), 1u);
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
    ASSERT_EQ(table->header.back(), "notes");
    ASSERT_EQ(table->rows.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(table->rows[k].back(), notes[k]);
}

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
            c << "sample " << k << ",\"" << s.sequence << "\",\"a, b\"\n";
            ++k;
        }
    }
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
    const CliRun missing = runCli({"analyse", "--jobs", "2", plain, dir.filePath("missing.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(missing.err, "cradlewise-cli analyse: cannot read " + dir.filePath("missing.txt").toStdString() +
                               ": No such file or directory\n");
}

TEST(CliAnalyse, UsageAndFileErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.csv");
    const QString noName = dir.filePath("noname.csv");
    {
        std::ofstream(bad.toStdString()) << "name,sequence\nA,1 -1\nB,\"1 -1\" x\n";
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
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
}

TEST(CliCode, CodesOrTheCheckMessage) {
    const CliRun ok = runCli({"code", "1 -2 3 -1 2 -3", "-3 1 -2 3 -1 2", "-1 -2 2 1"});
    EXPECT_EQ(ok.status, 0);
    auto records = jsonLines(ok.out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(str(records[0]["sequence"]), "1 -2 3 -1 2 -3");
    EXPECT_EQ(str(records[0]["design"]), figureCodes(std::vector<int>{1, -2, 3, -1, 2, -3})->design);
    EXPECT_EQ(str(records[1]["design"]), str(records[0]["design"]));  // the same trefoil started elsewhere
    EXPECT_EQ(str(records[2]["shape"]), figureCodes(std::vector<int>{-1, -2, 2, 1})->shape);
    EXPECT_EQ(records[0].keys().size(), 3);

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
