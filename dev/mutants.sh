#!/usr/bin/env bash
# dev/mutants.sh [NAME...]: one-line changes to the product that the tests must catch. Each is
# applied, alone, in a scratch copy of the tree (build-mutants/tree: the working tree as it is,
# committed or not); only the programs its tests need are rebuilt there, and those tests run. A
# change that leaves its tests green survived: the run fails and names it. A change whose line is
# no longer once in its file, or that does not build, fails too, so the table cannot go stale in
# silence. With names, only those changes are tried. The copy and its build stay for the next
# run, which rebuilds only what changed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)

names=() files=() olds=() news=() targets=() tests=()
# name, file, the line's text (unique in the file), what it becomes, build targets ("" for
# none), the tests (a ctest regular expression) that must fail.
mutant() {
  names+=("$1") files+=("$2") olds+=("$3") news+=("$4") targets+=("$5") tests+=("$6")
}

mutant instance-folder-follows-the-session platform/linux/instance_posts.cpp \
  'if (IsMachineFolder(machine)) folders.emplace_back(machine);' \
  'if (IsMachineFolder(machine)) folders.emplace_back(std::getenv("XDG_RUNTIME_DIR"));' \
  e2e_tests 'CliInstanceFolders'
mutant instance-posts-only-in-the-first-folder platform/linux/instance_posts.cpp \
  'if (std::holds_alternative<PostFile>(post)) return post;' \
  'return post;' \
  e2e_tests 'CliInstanceFolders'
mutant instance-count-reads-only-the-first-folder platform/linux/instance_posts.cpp \
  'if (count >= limit) break;' \
  'if (count >= limit || &folder != &state.Folders().front()) break;' \
  e2e_tests 'CliInstanceFolders'
mutant uncounted-instance-is-not-an-error core/instance_count.cpp \
  'if (!count.accepted && std::get<PostsError>(post).kind != PostsError::Kind::TooManyPosts) {' \
  'if (false) {' \
  e2e_tests 'CliInstanceFolders'
mutant uncounted-instance-runs cli/main.cpp \
  'if (const std::string problem = instance.CountProblem(); !problem.empty()) {' \
  'if (const std::string problem = instance.CountProblem(); false) {' \
  e2e_tests 'CliInstanceFolders'
mutant restart-capability-never platform/linux/linux_space.cpp \
  'return (effective >> capSysBoot) & 1;' \
  'return (effective >> capSysBoot) & 0;' \
  e2e_tests 'CliCycleCapability'
mutant restart-capability-always platform/linux/linux_space.cpp \
  'return (effective >> capSysBoot) & 1;' \
  'return (effective >> capSysBoot) | 1;' \
  e2e_tests 'CliCycleCapability'
mutant restart-command-halts platform/linux/restart_commands.cpp \
  'static constexpr const char* shutdown[] = {"shutdown", "-r", "now", nullptr};' \
  'static constexpr const char* shutdown[] = {"shutdown", "-h", "now", nullptr};' \
  unit_tests 'RestartCommands'
mutant restart-command-ignores-systemd platform/linux/restart_commands.cpp \
  'if (systemdRuns && Start(searchPath, systemctl)) return true;' \
  'if (!systemdRuns && Start(searchPath, systemctl)) return true;' \
  unit_tests 'RestartCommands'
mutant json-without-intervals cli/json_summary.cpp \
  'for (const IntervalSample& interval : run.intervals) {' \
  'for (const IntervalSample& interval : decltype(run.intervals){}) {' \
  e2e_tests 'CliRandom.TheJsonsSpeedAndIntervalsAreWhatTheRunDid'
mutant json-speed-a-thousand-times-off cli/json_summary.cpp \
  '{key::SpeedBytesPerSecond, BytesPerSecond(run.bytesMoved, run.elapsedMs)},' \
  '{key::SpeedBytesPerSecond, BytesPerSecond(run.bytesMoved, run.elapsedMs * 1000)},' \
  e2e_tests 'CliVerdict.TheJsonCarriesTheRunAsNumbers|CliRandom.TheJsonsSpeed'
mutant picture-without-capacity-verdict report/damage_map.cpp \
  '  if (const auto capacity = damage.Capacity()) {' \
  '  if (const auto capacity = damage.Capacity(); false) {' \
  unit_tests 'ReportSvgVerdict'
mutant unbuffered-open-fails platform/linux/file_opening.cpp \
  'if (opening.options.unbuffered) flags |= O_DIRECT;' \
  'if (opening.options.unbuffered) flags |= O_DIRECT | O_DIRECTORY;' \
  unit_tests 'ReadAt.UnbufferedReads|Verify.WithoutTheSystemCache|WriteFile.Unbuffered'
mutant check-file-link-followed platform/linux/file_opening.cpp \
  'if (opening.only == Only::PlainFile) flags |= O_NONBLOCK | O_NOFOLLOW;' \
  'if (opening.only == Only::PlainFile) flags |= O_NONBLOCK;' \
  e2e_tests 'CliOddCheckFile'
mutant signal-keeps-the-restart cli/cli_restart_step.cpp \
  'cycle.RestartWithdrawn = RestartWithdrawnBySignal();' \
  'cycle.RestartWithdrawn = nullptr;' \
  e2e_tests 'CliSignalInVerify'
mutant unopened-check-file-restarts cli/cli_restart_step.cpp \
  'cycle.RestartWhenNothingChecked = false;' \
  'cycle.RestartWhenNothingChecked = true;' \
  e2e_tests 'CliUnopenableCheckFile'
mutant plan-hears-no-end core/cycle_plan.cpp \
  'settings.Ended = &CyclePlan::RunEnded;' \
  'settings.Ended = nullptr;' \
  unit_tests 'UnattendedVerify|CyclePlan'
mutant cycle-verify-through-the-cache core/cycle_plan.cpp \
  'settings.Open.unbuffered = true;' \
  'settings.Open.unbuffered = false;' \
  unit_tests 'CyclePlanAdvance'
mutant cached-verify-keeps-the-pages workers/verify_worker.cpp \
  'report.SetMayHaveReadCache(file.DropCachedPages() == platform::CachedPages::Kept);' \
  'report.SetMayHaveReadCache(false);' \
  fault_tests 'FaultFs.AWrapBehindTheKeptPageCacheIsFound'
mutant stale-test-lists-its-damage core/run.cpp \
  'if (IsCurrent()) events_->BlockDamaged(block);' \
  'events_->BlockDamaged(block);' \
  unit_tests 'RunContext.AnOlderRunIsCutOffFromCountersScreenAndEndCode'
mutant terminal-size-ungrouped cli/terminal_events.cpp \
  'totalSize_ = Grouped(bytes);' \
  'totalSize_ = std::to_string(bytes);' \
  e2e_tests 'CliRandom.ReadsTheTargetUntilStop|CliReplay.ReplaysTheLogOnce'
mutant programs-end-waits-for-a-hung-worker core/run_threads.cpp \
  'if (Running() == 0) return;' \
  'if (Running() == 0 || true) return;' \
  thread_tests 'RunThreadsDeathTest.TheProgramsEnd'
mutant worker-returns-before-its-run-is-gone core/run_threads.cpp \
  'std::exchange(work, nullptr)();' \
  'work();' \
  thread_tests 'RunThreads.AWorkerRunsUntilWhatItsWorkHeldIsGone'
mutant queued-read-keeps-no-stale-bytes workers/pattern_check.cpp \
  'if (before == nullptr || before == block || got >= blockBytes) return;' \
  'return;' \
  'disktest-cli disktest-cli-standin fault_tests' 'InjectedFaults.ACheckFileChangedMidVerify'
mutant read-write-leaves-the-pattern workers/read_write_worker.cpp \
  'PutBack(readable, whole, readOk);' \
  'if (false) PutBack(readable, whole, readOk);' \
  e2e_tests 'CliReadWriteOptions'
mutant read-write-trusts-the-restore workers/read_write_worker.cpp \
  'if (std::memcmp(saved.data(), back.data(), saved.size()) == 0) return true;' \
  'if (true) return true;' \
  fault_tests 'ReadWriteWrongData'
mutant read-write-counts-unwritten-data-as-lost workers/read_write_worker.cpp \
  '*saved.failed, false);' \
  '*saved.failed, true);' \
  fault_tests 'ReadWriteFault'
mutant read-write-undo-file-without-its-stretch cli/undo_file_stretches.cpp \
  'if (const platform::Status appended = file_->Append(pieces); !appended) {' \
  'if (const platform::Status appended = file_->Append(pieces.first(0)); !appended) {' \
  e2e_tests 'CliReadWriteKilled'
mutant device-opened-without-naming-its-holder platform/linux/device_opening.cpp \
  'if (auto use = UseOf(places, *path, NumberOf(named.st_rdev), opening)) return *std::move(use);' \
  'if (auto use = UseOf(places, *path, NumberOf(named.st_rdev), opening); false) return *use;' \
  'disktest-cli-standin e2e_tests' 'CliDevice.AMountedDeviceIsRefusedWithNothingWritten'
mutant device-opened-shared platform/linux/device_opening.cpp \
  'int flags = (opening.forWriting ? O_RDWR : O_RDONLY) | O_EXCL | O_CLOEXEC;' \
  'int flags = (opening.forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC;' \
  'disktest-cli-standin e2e_tests' 'CliDevice.ADeviceAnotherProgramHolds|CliDevice.NothingClaims'
mutant root-disk-written platform/linux/device_use.cpp \
  'if (RootDisks(mounts, tree, rootDevice).contains(named.disk)) {' \
  'if (RootDisks(mounts, tree, rootDevice).contains(named.disk) && false) {' \
  unit_tests 'DeviceUseOfRoot|DeviceUse.AnUnmountedPartitionOfTheRootDiskIsNeverWritten'
mutant partition-taken-for-a-whole-device platform/linux/device_use.cpp \
  'if (named.partition && opening.wholeDeviceOnly) {' \
  'if (false) {' \
  'disktest-cli-standin e2e_tests' 'CliPartition.APartitionWhereAWholeDeviceIsNeeded'
mutant mounted-partition-of-a-whole-device-missed platform/linux/device_use.cpp \
  'for (KnownDevice& part : tree.PartitionsOf(named.name)) held.push_back(std::move(part));' \
  'for (KnownDevice& part : std::vector<KnownDevice>{}) held.push_back(std::move(part));' \
  'disktest-cli-standin e2e_tests' 'CliPartition.AWholeDeviceWithAMountedPartition'
mutant durability-split-from-the-listed-extents-only workers/verify_worker.cpp \
  'if (const auto acknowledged = run.AcknowledgedBytes()) report.SplitAt(*acknowledged);' \
  ';' \
  'disktest-cli-standin e2e_tests' 'CliWitness.ScatteredLoss'
mutant device-written-without-destructive cli/cli_options.cpp \
  'if (deviceWrite && !options.destructive) {' \
  'if (false) {' \
  'disktest-cli-standin e2e_tests' 'CliDevice.AWriteWithoutDestructiveIsBadUsageAndWritesNothing'
mutant undo-puts-back-first-saved-first workers/undo_restore.cpp \
  'for (auto block = contents.blocks.rbegin(); block != contents.blocks.rend(); ++block) {' \
  'for (auto block = contents.blocks.begin(); block != contents.blocks.end(); ++block) {' \
  'unit_tests disktest-cli-standin fault_tests' 'Probe\.TheUndoFilePutsEveryByteBack|ProbeFault|UndoRestore'
mutant undo-batch-puts-back-first-saved-first workers/undo_restore.cpp \
  'for (auto last = contents.blocks.rbegin(); last != contents.blocks.rend(); ++last) {' \
  'for (auto last = contents.blocks.begin(); last != contents.blocks.end(); ++last) {' \
  unit_tests 'UndoRestore'
mutant undo-group-torn-anywhere-is-corrupt workers/undo_file.cpp \
  'const bool group = whole && std::memcmp(recordMagic, GroupMagic, sizeof GroupMagic) == 0;' \
  'const bool group = false;' \
  unit_tests 'UndoFile|Probe\.TheUndoFilePutsEveryByteBack'
mutant undo-takes-a-damaged-last-record workers/undo_file.cpp \
  'if (!whole || reader.AtEnd()) {' \
  'if (!whole) {' \
  unit_tests 'UndoFile'
mutant probe-wrap-period-unchecked workers/probe.cpp \
  'if (std::equal(base.begin(), base.end(), Buffer().begin())) return divisor * block;' \
  'return divisor * block;' \
  unit_tests 'ProbeOf'
mutant probe-bisects-past-a-cache workers/probe.cpp \
  'const bool cacheSeen = report_.writeCacheBytes.has_value();' \
  'const bool cacheSeen = false;' \
  unit_tests 'ProbeOf'
# shellcheck disable=SC2016 # the cmake script's own ${count}
mutant layering-breaks-only-warn tests/layering/check_layering.cmake \
  'message(FATAL_ERROR "layering: ${count} includes break the rules")' \
  'message(WARNING "layering: ${count} includes break the rules")' \
  '' '^layering_check_finds_breaks$'
mutant flushes-only-at-the-end workers/sequential_write_worker.cpp \
  'while (!blocks.Full() && run.KeepRunning() && !flushes.Due(next) &&' \
  'while (!blocks.Full() && run.KeepRunning() &&' \
  unit_tests 'FlushSchedule'
mutant acknowledged-past-a-failed-write workers/flush_schedule.cpp \
  'acknowledgeable_ = std::min(acknowledgeable_, offset);' \
  'acknowledgeable_ = std::min(acknowledgeable_, INT64_MAX + 0 * offset);' \
  unit_tests 'FlushSchedule.NoAcknowledgmentReachesPastAFailedWrite'
mutant in-flight-loss-fails-the-verify cli/run_driver.cpp \
  'const bool failed = result.durability ? result.outcome.ReportsFailureBesideDamage() ||' \
  'const bool failed = result.durability ? result.outcome.ReportsFailure() ||' \
  'disktest-cli-standin e2e_tests' 'WitnessAfterACut.OnlyLostAcknowledgedDataFailsTheVerify'
mutant acknowledged-bytes-cut-off-not-lost core/durability.cpp \
  'durability.acknowledgedLostBytes = std::max<std::int64_t>(acknowledgedBytes - checkedSize, 0);' \
  'durability.acknowledgedLostBytes = 0;' \
  unit_tests 'DurabilitySplit'
mutant station-tests-fixed-disks cli/station_filter.cpp \
  'if (!removable && !named) {' \
  'if (!removable && named) {' \
  unit_tests 'AdmissionCase|StationFilter.LeavesTheMachinesFixedDisksAlone'
mutant station-size-names-a-disk cli/station_filter.cpp \
  'return match.key == DiskMatch::Key::Name ||' \
  'return true ||' \
  unit_tests 'AdmissionCase'
# Two lines: the same assignment also takes a disk that comes in.
mutant station-tests-disks-there-before cli/station_command.cpp \
  'present_[disk.name] = disk.sequence;
      world_.view.SaidOf(disk.path, "here before the station started: left alone");' \
  'world_.view.SaidOf(disk.path, "here before the station started: left alone");' \
  thread_tests 'Station.TestsADiskOnce'

chosen=("$@")
is_chosen() {
  [ ${#chosen[@]} -eq 0 ] && return 0
  local name
  for name in "${chosen[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}

scratch="$top/build-mutants/tree"
mkdir -p "$scratch"
# Brings the copy level with the tree: a file whose contents changed is copied (and so newer
# than what was built from it); a file the tree no longer has goes.
(cd "$top" && git ls-files --cached --others --exclude-standard) | sort >"$scratch.files"
while IFS= read -r name; do
  if [ -f "$top/$name" ] && ! cmp -s "$top/$name" "$scratch/$name"; then
    mkdir -p "$(dirname "$scratch/$name")"
    cp "$top/$name" "$scratch/$name"
  fi
done <"$scratch.files"
(cd "$scratch" && find . -path ./build -prune -o -type f -print | sed 's|^\./||' | sort) |
  comm -23 - "$scratch.files" | (cd "$scratch" && xargs -r -d '\n' rm -f)
# Paths relative to the copy, so the cache filled by the normal builds serves most of it.
export CCACHE_BASEDIR=$scratch
build="$scratch/build"
cmake -S "$scratch" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISKTEST_WERROR=ON \
  -DDISKTEST_WINDOW=OFF -DDISKTEST_BENCH=OFF >/dev/null

# Puts the file back, newer than anything built from the change, so the next build takes it.
restore() {
  mv "$1.original" "$1"
  touch "$1"
}

survived=() stale=()
started=$SECONDS
for i in "${!names[@]}"; do
  name=${names[$i]}
  is_chosen "$name" || continue
  file="$scratch/${files[$i]}"
  cp "$file" "$file.original"
  if ! OLD=${olds[$i]} NEW=${news[$i]} perl -0pi -e \
      '$n = () = /\Q$ENV{OLD}\E/g; die "found $n times\n" if $n != 1; s/\Q$ENV{OLD}\E/$ENV{NEW}/' \
      "$file"; then
    echo "=== $name: its line is not once in ${files[$i]}"
    stale+=("$name")
    restore "$file"
    continue
  fi
  echo "=== $name: ${files[$i]}"
  # shellcheck disable=SC2086
  if [ -n "${targets[$i]}" ] && ! cmake --build "$build" -j "$jobs" --target ${targets[$i]} \
      >"$scratch/build.log" 2>&1; then
    # A change that does not build tells nothing about the tests.
    echo "    does not build:"
    tail -n 20 "$scratch/build.log"
    stale+=("$name")
  elif (cd "$build" && ctest -j "$jobs" --no-tests=error -R "${tests[$i]}" \
      >"$scratch/test.log" 2>&1); then
    echo "    SURVIVED: these tests passed:"
    grep -E 'Test +#' "$scratch/test.log" | sed 's/^/    /'
    survived+=("$name")
  else
    grep -E '^[0-9]+% tests passed' "$scratch/test.log" | sed 's/^/    caught: /'
  fi
  restore "$file"
done
# The last change's objects go, so that nothing built from a change outlives the run.
all_targets=$(printf '%s\n' "${targets[@]}" | tr ' ' '\n' | sort -u | tr '\n' ' ')
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $all_targets >"$scratch.build.log" 2>&1
echo "=== mutants: $((SECONDS - started)) s"
if [ ${#stale[@]} -gt 0 ]; then
  echo "mutants whose line is gone or that do not build (mend the table): ${stale[*]}"
fi
if [ ${#survived[@]} -gt 0 ]; then
  echo "mutants that no test caught: ${survived[*]}"
fi
if [ ${#stale[@]} -gt 0 ] || [ ${#survived[@]} -gt 0 ]; then exit 1; fi
echo "=== every mutant was caught"
