/*
 * Implements verify. It opens the archive read-only and runs CpkVerifier over it. It prints 'ok',
 * or else each problem on stdout followed by a failure through CommandFailed that carries the
 * problem count.
 */
#include "tools/verify_command.h"

#include <cstdio>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_verifier.h"
#include "tools/arguments.h"

namespace zarn {

const char* VerifyCommand::Help() const {
    return "usage: cpktool verify ARCHIVE\n"
           "Checks header, counts, key order, regions, names, parent chains and that every\n"
           "item reads back at its size. Prints 'ok', or one line per problem and exits 1.\n";
}

int VerifyCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {}, 1, 1)) return CommandFailed(Name(), parsed.Error());
    CpkArchive archive;
    if (!archive.Open(parsed.Positional()[0], CpkArchive::Access::kReadOnly)) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    const std::vector<std::string> problems = CpkVerifier(archive).Run();
    if (problems.empty()) {
        std::printf("ok\n");
        return 0;
    }
    // Problems go to stdout one per line, and the count message, e.g. '3 problem(s) found', goes
    // through CommandFailed.
    for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
    return CommandFailed(Name(), std::to_string(problems.size()) + " problem(s) found");
}

}  // namespace zarn
