/*
 * Divides the byte rate of a core benchmark by that of its memcpy and hands the runs on to the
 * wrapped reporter. ReportRuns stores memcpy rates under a key and looks them up when the core's
 * run arrives, so the memcpy has to be reported first. Rows for the table pile up across those
 * calls until Finalize prints them.
 */
#include "bench/memcpy_ratio_reporter.hpp"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string_view>
#include <utility>

namespace textparts::bench {

namespace {

// Must match the prefix that register_core_benchmarks puts before the core's name, or no run finds
// its partner.
constexpr std::string_view kMemcpyPrefix = "memcpy/";
constexpr const char* kRateCounter = "bytes_per_second";
constexpr double kMiB = 1024.0 * 1024.0;

// Single runs and the averages of repetitions have a ratio; a spread has none.
bool has_ratio(const benchmark::BenchmarkReporter::Run& run) {
    // The count check also keeps the at() call in ReportRuns from throwing for a run without a
    // byte rate.
    return !run.error_occurred && run.counters.count(kRateCounter) != 0 &&
           (run.aggregate_name.empty() || run.aggregate_name == "mean" ||
            run.aggregate_name == "median");
}

// Keeps aggregates apart, so a mean is divided by a mean: "decode/text|mean" for the average,
// "decode/text|" for a single run.
std::string key_of(std::string_view name, const std::string& aggregate) {
    return std::string(name) + "|" + aggregate;
}

}  // namespace

MemcpyRatioReporter::MemcpyRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner,
                                         bool print_table)
    : inner_(std::move(inner)), print_table_(print_table) {}

bool MemcpyRatioReporter::ReportContext(const Context& context) {
    // The library points only this reporter at the console or the output file.
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
}

void MemcpyRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // The runs come in as const, so the counter is added to a copy, and that copy is what the
    // inner reporter gets.
    std::vector<Run> reported = runs;
    for (Run& run : reported) {
        if (!has_ratio(run)) continue;
        const std::string name = run.run_name.str();
        const double rate = run.counters.at(kRateCounter).value;
        if (name.starts_with(kMemcpyPrefix)) {
            memcpy_rates_[key_of(std::string_view(name).substr(kMemcpyPrefix.size()),
                                 run.aggregate_name)] = rate;
            continue;
        }
        const auto memcpy = memcpy_rates_.find(key_of(name, run.aggregate_name));
        // A memcpy left out by a filter or without a positive rate gives no ratio; the core's run
        // is still passed on, just without the counter.
        if (memcpy == memcpy_rates_.end() || memcpy->second <= 0) continue;
        // A core at 2 GiB/s beside a memcpy at 8 GiB/s gets 0.25.
        run.counters["vs_memcpy"] = benchmark::Counter(rate / memcpy->second);
        const std::string label =
            run.aggregate_name.empty() ? name : name + "_" + run.aggregate_name;
        rows_.push_back({label, rate, memcpy->second});
    }
    inner_->ReportRuns(reported);
}

void MemcpyRatioReporter::Finalize() {
    // The inner reporter finishes first, so the table comes after its output.
    inner_->Finalize();
    if (!print_table_ || rows_.empty()) return;
    std::ostream& out = GetOutputStream();
    // The length of the heading "benchmark", so the column is never narrower than its title.
    std::size_t width = 9;
    for (const Row& row : rows_) width = std::max(width, row.name.size());
    out << "\n"
        << std::left << std::setw(static_cast<int>(width)) << "benchmark" << std::right
        << std::setw(12) << "MiB/s" << std::setw(14) << "memcpy MiB/s" << std::setw(11)
        << "vs_memcpy"
        << "\n";
    for (const Row& row : rows_) {
        // setw holds for one output only and is repeated for each column, while the precision
        // stays until changed, hence the switch between 1 and 4 digits in each row.
        out << std::left << std::setw(static_cast<int>(width)) << row.name << std::right
            << std::fixed << std::setprecision(1) << std::setw(12) << row.rate / kMiB
            << std::setw(14) << row.memcpy_rate / kMiB << std::setprecision(4) << std::setw(11)
            << row.rate / row.memcpy_rate << "\n";
    }
    out.flush();
}

}  // namespace textparts::bench
