#pragma once
// What turning a result into report blocks needs beyond the result itself.

namespace vantric {

struct ReportSettings {
    int decimal_places = 4;
};

}  // namespace vantric
