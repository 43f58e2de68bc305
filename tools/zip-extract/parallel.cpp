#include "tools/zip-extract/parallel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tools/zip-extract/extraction.h"
#include "zip/extract/destination.h"

namespace zip_extract {

namespace {

constexpr int kNobody = -1;
// What an entry costs beyond its bytes (a file to create, a header to read),
// so that many small files are shared out as well as a few large ones.
constexpr int64_t kEntryWeight = 4096;

// Which engine extracts which entry of SortedEntries.
struct Plan {
  std::vector<int> owner;             // the engine, or kNobody (not selected, or a directory entry made first)
  std::vector<int32_t> directories;   // the selected directory entries made first, before any file
  std::vector<int64_t> engineBytes;   // the bytes each engine is to write
};

class Groups {
 public:
  explicit Groups(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
  int32_t Find(int32_t i) { return parent_[i] == i ? i : parent_[i] = Find(parent_[i]); }
  void Join(int32_t a, int32_t b) { parent_[Find(a)] = Find(b); }

 private:
  std::vector<int32_t> parent_;
};

/*
 * Entries are grouped when their paths conflict, so that one engine does
 * them in archive order and whichever comes first decides, as with one
 * engine: two files of one path, a file and a directory entry of one path
 * (a/b and a/b/), and a file whose path is a folder above another entry
 * (a/b and a/b/c, or a/b/c/).  A directory entry in a folder above a file
 * is no conflict: the folder is made either way.
 */
Groups GroupByDestination(const zip::TZipExtractor& zip, const std::vector<int32_t>& selected) {
  zip::TSortedZip& entries = *zip.SortedEntries();
  zip::TDestinationRules rules(zip.DestDir(), zip.RecreateDirs, &zip.RelativePathList);
  Groups groups(static_cast<size_t>(entries.Count()));
  std::map<std::string, int32_t> files;  // path of a file: the first file entry there
  std::vector<std::pair<int32_t, std::string>> paths;
  for (int32_t i : selected) {
    const zip::TZipHeaderInfo& entry = *entries.Entry(i);
    std::string path = platform::ExcludeTrailingBackslash(platform::ExpandFileName(zip::PlanDestination(rules, entry).path));
    if (!entry.IsDirectory()) {
      auto [found, added] = files.emplace(path, i);
      if (!added) groups.Join(i, found->second);
    }
    paths.emplace_back(i, std::move(path));
  }
  for (const auto& [i, path] : paths)
    for (const std::string& level : platform::FolderLevels(path, rules.fullDestDir.size()))
      if (auto found = files.find(level); found != files.end()) groups.Join(i, found->second);
  return groups;
}

// Groups with a file go, largest first, to the engine with the least to
// do; the directory entries of the other groups are made first.
Plan SharedOut(const zip::TZipExtractor& zip, int engines) {
  zip::TSortedZip& entries = *zip.SortedEntries();
  Plan plan{std::vector<int>(static_cast<size_t>(entries.Count()), kNobody), {}, std::vector<int64_t>(engines, 0)};
  std::vector<int32_t> selected;
  for (int32_t i = 0; i < entries.Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *entries.Entry(i);
    if (zip.SelectedBySettings(entry) && (!entry.IsDirectory() || zip.RecreateDirs)) selected.push_back(i);
  }
  Groups groups = GroupByDestination(zip, selected);
  struct Group {
    int64_t weight = 0;
    bool hasFile = false;
    std::vector<int32_t> members;
  };
  std::map<int32_t, Group> byGroup;
  for (int32_t i : selected) {
    Group& group = byGroup[groups.Find(i)];
    group.weight += entries.Entry(i)->UncompressedSize() + kEntryWeight;
    group.hasFile = group.hasFile || !entries.Entry(i)->IsDirectory();
    group.members.push_back(i);
  }
  std::vector<Group*> order;
  for (auto& [root, group] : byGroup) {
    if (group.hasFile)
      order.push_back(&group);
    else
      plan.directories.insert(plan.directories.end(), group.members.begin(), group.members.end());
  }
  std::sort(plan.directories.begin(), plan.directories.end());
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->weight > b->weight; });
  std::vector<int64_t> load(static_cast<size_t>(engines), 0);
  for (Group* group : order) {
    auto least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    load[least] += group->weight;
    for (int32_t i : group->members) {
      plan.owner[static_cast<size_t>(i)] = static_cast<int>(least);
      plan.engineBytes[least] += entries.Entry(i)->UncompressedSize();
    }
  }
  return plan;
}

// What the engines share: the terminal, the reports and the first failure.
class Run {
 public:
  Run(const Options& givenOptions, Terminal& givenTerminal, const Plan& givenPlan)
      : options(givenOptions), terminal(givenTerminal), plan(givenPlan) {}

  void Report(int32_t index, const std::string& line) {
    std::lock_guard lock(mutex_);
    reports_.emplace_back(index, line);
  }
  // The run ends at the entry index: no engine starts one after it.
  void StopAfter(int32_t index) {
    int32_t seen = stopAt_.load();
    while (index < seen && !stopAt_.compare_exchange_weak(seen, index)) {
    }
  }
  bool Stopped(int32_t index) const { return index > stopAt_.load(); }
  // The whole run's percentage from each engine's, weighed by its bytes.
  void Progress(size_t engine, int percent, const std::string& name) {
    if (engine >= percents_.size()) return;  // the directory entries write nothing
    percents_[engine].store(percent);
    int64_t done = 0, total = 0;
    for (size_t k = 0; k < plan.engineBytes.size(); ++k) {
      done += percents_[k].load() * plan.engineBytes[k];
      total += plan.engineBytes[k];
    }
    terminal.Progress(total > 0 ? static_cast<int>(done / total) : 100, name);
  }
  // The reports before index (all of them by default), in archive order.
  void ShowReports(int32_t before = INT32_MAX) {
    std::stable_sort(reports_.begin(), reports_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, line] : reports_)
      if (index < before) terminal.Report(line);
  }

  const Options& options;
  Terminal& terminal;
  const Plan& plan;
  KnownPassword password;

 private:
  std::mutex mutex_;
  std::vector<std::pair<int32_t, std::string>> reports_;
  std::atomic<int32_t> stopAt_{INT32_MAX};
  std::vector<std::atomic<int>> percents_ = std::vector<std::atomic<int>>(plan.engineBytes.size());
};

// One engine and what it met.
class Engine {
 public:
  Engine(Run& run, size_t number) : run_(run), number_(number) {
    Configure(zip_, run.options);
    WatchPassword(zip_, run.options, run.terminal, run.password);
    zip_.SelectEntry = [this](int32_t index, const zip::TZipHeaderInfo&) {
      return run_.plan.owner[static_cast<size_t>(index)] == static_cast<int>(number_);
    };
    Watch();
  }
  // The directory entries alone.
  void TakeDirectories() {
    zip_.SelectEntry = [this](int32_t index, const zip::TZipHeaderInfo&) {
      const std::vector<int32_t>& all = run_.plan.directories;
      return std::binary_search(all.begin(), all.end(), index);
    };
  }

  void Extract() {
    try {
      tally_.extracted = zip_.UnZip();
    } catch (...) {
      error_ = std::current_exception();
      failedAt_ = FailedEntry();
      run_.StopAfter(failedAt_);
    }
  }

  // Removes the new files of the entries after index, which one engine
  // would not have reached.
  void UndoAfter(int32_t index) const {
    for (const auto& [entry, fname] : created_)
      if (entry > index) platform::DeleteFile(fname);
  }

  const Tally& Result() const { return tally_; }
  std::exception_ptr Error() const { return error_; }
  int32_t FailedAt() const { return failedAt_; }

 private:
  void Watch();
  // The entry being extracted when the error came: the last one met unless
  // that was done, then the next of this engine's.
  int32_t FailedEntry() const {
    if (!done_) return position_;
    const std::vector<int>& owner = run_.plan.owner;
    for (size_t i = static_cast<size_t>(position_ + 1); i < owner.size(); ++i)
      if (owner[i] == static_cast<int>(number_)) return static_cast<int32_t>(i);
    return position_;
  }
  void Met(int32_t index, bool done) {
    position_ = index;
    done_ = done;
  }

  Run& run_;
  size_t number_;
  zip::TZipExtractor zip_;
  Tally tally_;
  std::string current_;
  bool existed_ = false;  // the current entry's file was there before
  std::vector<std::pair<int32_t, std::string>> created_;  // new files, by entry
  int32_t position_ = -1;
  bool done_ = true;
  std::exception_ptr error_;
  int32_t failedAt_ = INT32_MAX;
};

void Engine::Watch() {
  zip_.OnStartUnZipInfo = [this](zip::TZipExtractor*, int32_t files, int64_t, bool&) { tally_.selected = files; };
  zip_.OnStartUnZip = [this](zip::TZipExtractor*, int32_t index, std::string& fname, bool& skip) {
    skip = run_.Stopped(index);
    Met(index, skip);
    existed_ = platform::FileExists(fname);
    current_ = platform::GbkToUtf8(platform::ExtractFileName(fname));
  };
  zip_.OnEndUnZip = [this](zip::TZipExtractor*, int32_t index, const std::string& fname) {
    Met(index, true);
    if (!existed_) created_.emplace_back(index, fname);
  };
  WatchProblems(zip_, run_.options, tally_.problems, [this](int32_t index, const std::string& line) {
    Met(index, true);
    run_.Report(index, line);
  });
  // Questions are asked at once, one at a time; other messages are
  // reported with the entry they are about.
  zip_.OnHandleMessage = [this](zip::TZipExtractor*, int32_t id, const std::string& text, const std::string& caption,
                                uint32_t flags, int32_t& answer) {
    if (ReportedWithItsEntry(id)) return;
    if (Terminal::IsQuestion(flags)) {
      answer = platform::ShowMessageBox(text, caption, flags);
      return;
    }
    run_.Report(position_, Terminal::MessageLine(text, caption));
    answer = platform::DefaultAnswer(text, flags);
  };
  if (run_.terminal.ShowsProgress())
    zip_.OnTotalPercentDone = [this](zip::TZipExtractor*, int32_t percent) {
      run_.Progress(number_, percent, current_);
    };
}

Tally operator+(Tally a, const Tally& b) {
  return {a.selected + b.selected, a.extracted + b.extracted, a.problems + b.problems};
}

}  // namespace

int ExtractInParallel(const Options& options, Terminal& terminal) {
  zip::TZipExtractor planner;
  Configure(planner, options);
  planner.LoadDirectory();
  planner.OpenArchive();
  bool spansParts = planner.EndRecord().ThisDisk() != 0;
  planner.CloseArchive();
  if (spansParts) return ExtractWithOneEngine(options, terminal);
  const Plan plan = SharedOut(planner, options.threads);

  Run run(options, terminal, plan);
  Tally tally;
  if (!plan.directories.empty()) {
    Engine directories(run, plan.engineBytes.size());
    directories.TakeDirectories();
    directories.Extract();
    if (directories.Error()) std::rethrow_exception(directories.Error());
    tally = directories.Result();
  }
  std::vector<std::unique_ptr<Engine>> engines;
  // An engine with nothing to do is not started (a small archive, many threads).
  for (size_t k = 0; k < plan.engineBytes.size(); ++k)
    if (std::count(plan.owner.begin(), plan.owner.end(), static_cast<int>(k)) != 0)
      engines.push_back(std::make_unique<Engine>(run, k));
  {
    std::vector<std::jthread> threads;
    for (auto& engine : engines) threads.emplace_back([&engine] { engine->Extract(); });
  }
  const Engine* failed = nullptr;
  for (const auto& engine : engines) {
    tally = tally + engine->Result();
    if (engine->Error() && (failed == nullptr || engine->FailedAt() < failed->FailedAt())) failed = engine.get();
  }
  terminal.EndProgress();
  if (failed != nullptr) {
    for (const auto& engine : engines) engine->UndoAfter(failed->FailedAt());
    run.ShowReports(failed->FailedAt());
    std::rethrow_exception(failed->Error());
  }
  run.ShowReports();
  return Conclude(tally, options, terminal);
}

}  // namespace zip_extract
