// vantric-cli: the meta-analysis engine without a window, for scripts and pipelines.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "core/data/file_write.h"
#include "core/settings/constants.h"
#include "core/text/text.h"

using namespace vantric::cli;

namespace {

int run(const std::vector<std::string>& args) {
    const std::string& command = args.front();
    if (command == "--help" || command == "-h" || command == "help") {
        write_standard_output(help_text(args.size() > 1 && command == "help" ? args[1] : ""));
        return 0;
    }
    if (command == "--version") {
        write_standard_output("vantric-cli " + vantric::version_str() + "\n");
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {
            const std::string help = help_text(command);
            if (help.empty()) break;
            write_standard_output(help);
            return 0;
        }
    if (command == "effect-sizes") return run_effect_sizes(rest);
    if (command == "analyze") return run_analyze(rest);
    if (command == "draw") return run_draw(rest);
    if (command == "calc") return run_calc(rest);
    if (command == "pubbias") return run_pubbias(rest);
    throw UsageError("unknown command \"" + command + "\" (try vantric-cli --help)");
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit or a reader that has gone fails a write with a message rather than ending
    // the program, and a closed standard stream is never taken by a file opened later.
    vantric::prepare_process_for_writing();
    // Standard output may be the JSON (--json -): warnings before a command's run context exists
    // (its options' messages) go to standard error as well.
    const vantric::ScopedWarningSink warning_sink(&standard_error_warnings());
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << help_text("");
        return 2;
    }
    const std::string command = args.front();
    int status = 0;
    try {
        status = run(args);
    } catch (const UsageError& e) {
        std::cerr << "vantric-cli: " << e.what() << "\n";
        return 2;
    } catch (const InputError& e) {
        std::cerr << "vantric-cli: " << e.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        // A table or an iteration count beyond this machine's memory is the input's size, not a
        // fault of the program: one clear line, like an input that cannot be read.
        std::cerr << "vantric-cli: not enough memory for " << command << " with these data and options\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vantric-cli: internal error: " << e.what() << "\n";
        return 3;
    }
    // Whatever reached standard output must have arrived: a run whose output was lost did not succeed.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "vantric-cli: " << standard_output_failure(errno) << "\n";
        return 1;
    }
    return status;
}
