#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace textparts::bench {

// Benchmarks of the cores sit beside a memcpy of the same input, named "memcpy/" and the
// core benchmark's name, and registered just before it. This reporter wraps another one and
// gives each core run the counter vs_memcpy: its bytes per second over those of its memcpy,
// so results from different machines read alike. It can also end with a table of them.
class MemcpyRatioReporter : public benchmark::BenchmarkReporter {
  public:
    MemcpyRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, bool print_table);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Row {
        std::string name;
        double rate;
        double memcpy_rate;
    };

    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    bool print_table_;
    std::map<std::string, double> memcpy_rates_;  // by core benchmark name and aggregate
    std::vector<Row> rows_;
};

}  // namespace textparts::bench
