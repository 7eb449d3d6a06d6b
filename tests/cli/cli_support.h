#pragma once
// What the command-line tests share: running the built vantric-cli with its output caught in
// files, and reading what it wrote (JSON parsed in the test process).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantric::cli_test {

namespace fs = std::filesystem;

// A word for the shell, whatever it holds.
inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The JSON the program wrote, parsed in this process: text that is not one JSON object fails the
// test.
inline QJsonObject parse_json(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

// A value as compact JSON text, so that a comparison reads like the file and a failure shows it.
inline std::string json_text(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

inline std::vector<std::string> keys(const QJsonValue& value) {
    EXPECT_TRUE(value.isObject()) << json_text(value);
    std::vector<std::string> out;
    for (const QString& key : value.toObject().keys()) out.push_back(key.toStdString());
    return out;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vantric-cli with `args`, its standard output and error caught in files in `dir`;
// `shell_prefix` runs before the program in the same shell (a resource limit).
inline CliRun run_cli(const fs::path& dir, const std::vector<std::string>& args, const std::string& shell_prefix = "") {
    std::string cmd = shell_prefix + quote(VANTRIC_CLI_PATH);
    for (const std::string& a : args) cmd += " " + quote(a);
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
}

// An effect-sizes run of Hedges' d on the bundled table of means, SDs and sizes, every column named
// by its label but the treatment sizes (`treatment_n`: a label, or a position such as "@6"), then
// `extra`.
inline std::vector<std::string> hedges_d_args(const std::vector<std::string>& extra,
                                              const std::string& treatment_n = "tn") {
    std::vector<std::string> args{"effect-sizes",
                                  "--data",
                                  std::string(VANTRIC_TEST_DATA_DIR) + "/cli_means.txt",
                                  "--headers",
                                  "--row-labels",
                                  "--measure",
                                  "hedges-d",
                                  "--control-mean",
                                  "cm",
                                  "--treatment-mean",
                                  "tm",
                                  "--control-sd",
                                  "csd",
                                  "--treatment-sd",
                                  "tsd",
                                  "--control-n",
                                  "cn",
                                  "--treatment-n",
                                  treatment_n};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A test with a scratch folder of its own (named after the suite, the test and the process, so that
// parallel runs never share one), removed afterwards.
class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("vantric_" + std::string(info->test_suite_name()) + "_" + info->name() +
                                           "_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

}  // namespace vantric::cli_test
