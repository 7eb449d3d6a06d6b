#pragma once
// The commands; each takes the arguments after its name and returns the exit status. Usage
// errors and unreadable inputs are thrown (cli_args.h) and turned into statuses by main.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantric::cli {

int run_effect_sizes(const std::vector<std::string>& args);
int run_analyze(const std::vector<std::string>& args);
int run_pubbias(const std::vector<std::string>& args);
int run_draw(const std::vector<std::string>& args);
int run_calc(const std::vector<std::string>& args);

// One option of a help text: `lead` ("  --groups COL"), then `text` from column `indent` (on the
// next line when the lead leaves fewer than two blanks), wrapped under itself at `width`.
std::string help_entry(const std::string& lead, std::string_view text, std::size_t indent, std::size_t width = 90);

// The sections every command's help shares (reading data, settings, outputs) and the example's
// first step (the effect sizes of the bundled fictional trials), for the commands' own help texts.
std::string shared_help_sections();
std::string effect_sizes_example_step();

// The help text of a command ("" for the program's overview); empty when there is no such command.
std::string help_text(const std::string& command);
// `vantric-cli pubbias --help`, read off the publication-bias tests' rows.
std::string pubbias_help_text();

}  // namespace vantric::cli
