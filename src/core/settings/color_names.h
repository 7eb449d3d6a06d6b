#pragma once
// Membership tests for the named-colour vocabularies the settings accept: the names of the tables
// generated from resources/data/*.tsv, whose colour values the charts use (core/charts/colors.h).

#include <string_view>

namespace vantric {

// `lower_name` must already be in lower case ("lightpink", "dark pastel green").
bool is_css4_color_name(std::string_view lower_name);
bool is_xkcd_color_name(std::string_view lower_name);

}  // namespace vantric
