#pragma once
// Study tables and kept reference values for the publication-bias tests.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/table.h"
#include "core/pubbias/pub_bias.h"

namespace vantric::testing {

// Columns "e", "v" and "n" (a sample size); rows labelled s1, s2, ...
inline std::unique_ptr<VantricData> pub_bias_table(const std::vector<double>& e, const std::vector<double>& v,
                                                   const std::vector<double>& n = {}) {
    auto data = std::make_unique<VantricData>();
    data->add_col("e");
    data->add_col("v");
    data->add_col("n");
    for (std::size_t i = 0; i < e.size(); ++i) {
        const int r = data->add_row("s" + std::to_string(i + 1))->position();
        data->add_value(r, 0, e[i]);
        data->add_value(r, 1, v[i]);
        if (i < n.size()) data->add_value(r, 2, n[i]);
    }
    return data;
}

inline PubBiasOptions pub_bias_options(const VantricData& data, PubBiasTest test) {
    PubBiasOptions o;
    o.pub_bias_test = test;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    return o;
}

// A kept CSV of tests/data/reference: '#' lines are comments, the first other line names the
// columns, no field holds a comma.
using CsvRow = std::map<std::string, std::string>;
inline std::vector<CsvRow> read_reference(const std::string& name) {
    std::ifstream in(std::filesystem::path(VANTRIC_TEST_DATA_DIR) / "reference" / name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> header;
    std::vector<CsvRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
        if (header.empty()) {
            header = fields;
            continue;
        }
        CsvRow row;
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The BCG trials' log relative risks as metafor's escalc gave them (reference_effects.csv).
inline std::unique_ptr<VantricData> bcg_table() {
    std::vector<double> e, v;
    for (const CsvRow& row : read_reference("reference_effects.csv"))
        if (row.at("data_set") == "bcg") {
            e.push_back(std::stod(row.at("effect")));
            v.push_back(std::stod(row.at("variance")));
        }
    EXPECT_EQ(e.size(), 13u);
    return pub_bias_table(e, v);
}

// One value of tests/data/reference/reference_pub_bias.csv (pub_bias.R).
inline double pub_bias_reference(const std::string& data_set, const std::string& test, const std::string& model,
                                 const std::string& variant, const std::string& quantity) {
    static const std::vector<CsvRow> rows = read_reference("reference_pub_bias.csv");
    for (const CsvRow& row : rows)
        if (row.at("data_set") == data_set && row.at("test") == test && row.at("model") == model &&
            row.at("variant") == variant && row.at("quantity") == quantity)
            return std::stod(row.at("value"));
    ADD_FAILURE() << "no reference " << data_set << " " << test << " " << model << " " << variant << " " << quantity;
    return NAN;
}

// Every line of every block, for searching a report.
inline std::string pub_bias_text(const std::vector<OutputBlock>& blocks) {
    std::string all;
    for (const auto& b : blocks)
        for (const auto& line : b) all += line + "\n";
    return all;
}

}  // namespace vantric::testing
