// lumivale-studio: inspects, renders, creates and builds projects from the command line.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/uToolCommands.h"
#include "tools/uToolSignals.h"

using namespace lumi::tool;

static void PrintHelp(FILE* out) {
  std::fprintf(out,
               "usage: lumivale-studio COMMAND [ARGS]\n\n"
               "Inspects, renders, creates and builds living-picture projects.\n\ncommands:\n");
  for (const auto& c : Commands()) std::fprintf(out, "  %-10s %s\n", c.Name.c_str(), c.Summary.c_str());
  std::fprintf(out,
               "\n'lumivale-studio COMMAND --help' shows a command's options; --version the version.\n");
}

static int Main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return 0;
  }
  if (name == "--version" || name == "version") {
    std::printf("lumivale-studio %s\n", LUMI_VERSION);
    return 0;
  }
  TArgs args(argv + 2, argv + argc);
  for (const auto& c : Commands()) {
    if (c.Name != name) continue;
    if (WantsHelp(args)) {
      std::fputs(c.Usage.c_str(), stdout);
      return 0;
    }
    try {
      return c.Run(c, args);
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  std::fprintf(stderr, "lumivale-studio: unknown command '%s'\n\n", name.c_str());
  PrintHelp(stderr);
  return 2;
}

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail with an error the writer reports (and the
  // file it would have replaced stays), not kill the tool half way.
  std::signal(SIGXFSZ, SIG_IGN);
  InstallCleanupOnSignals();
  return UnlessSignalled(Main(argc, argv));
}
