// Micro-benchmarks of the four in-memory cores, each beside a memcpy of the same size.
// Takes the Google Benchmark flags, and --input_mib=N for the size of each input (32).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bench/core_benchmarks.hpp"
#include "bench/memcpy_ratio_reporter.hpp"

namespace {

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

struct Options {
    std::size_t input_mib = 32;
    std::string display_format = "console";
    bool writes_file = false;
    std::string file_format = "json";
};

// Takes --input_mib out of argv, which the library would refuse, and notes the output
// flags, which decide the reporters.
bool take_options(int& argc, char** argv, Options& options) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value_of = [&](std::string_view flag) { return argument.substr(flag.size()); };
        if (argument.starts_with("--input_mib=")) {
            options.input_mib = std::strtoul(argv[i] + 12, nullptr, 10);
            if (options.input_mib == 0) return false;
            continue;
        }
        if (argument.starts_with("--benchmark_format=")) {
            options.display_format = value_of("--benchmark_format=");
        } else if (argument.starts_with("--benchmark_out=")) {
            options.writes_file = true;
        } else if (argument.starts_with("--benchmark_out_format=")) {
            options.file_format = value_of("--benchmark_out_format=");
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return true;
}

// JSON or console; the library's CSV reporter is on its way out.
std::unique_ptr<benchmark::BenchmarkReporter> file_reporter_for(std::string_view format) {
    if (format == "json") return std::make_unique<benchmark::JSONReporter>();
    if (format == "console") return std::make_unique<benchmark::ConsoleReporter>();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!take_options(argc, argv, options)) {
        std::cerr << "--input_mib takes a number of MiB above 0\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("input_mib", std::to_string(options.input_mib));
    textparts::bench::register_core_benchmarks(options.input_mib * kMiB);

    using textparts::bench::MemcpyRatioReporter;
    // The ratio table would spoil JSON or CSV on the console.
    MemcpyRatioReporter display(
        std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter()),
        options.display_format == "console");
    std::unique_ptr<MemcpyRatioReporter> file;
    if (options.writes_file) {
        auto inner = file_reporter_for(options.file_format);
        if (!inner) {
            std::cerr << "--benchmark_out_format takes json or console\n";
            return 1;
        }
        file = std::make_unique<MemcpyRatioReporter>(std::move(inner), false);
    }
    benchmark::RunSpecifiedBenchmarks(&display, file.get());
    benchmark::Shutdown();
    return 0;
}
