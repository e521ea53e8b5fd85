/*
 * Reduces a per-second series to its slowest second, fastest second and slowest stretch, and
 * renders those figures as JSON or as a sentence. The stretch is found over prefix sums in two
 * passes: the first settles the lowest mean using short windows, the second looks for the longest
 * window that has exactly this mean. Both passes work in whole numbers, so equal means compare as
 * equal. A figure that does not exist stays an empty optional, which becomes null in the JSON and
 * is left out of the text.
 */
#include "report/run_figures.h"

#include <algorithm>
#include <vector>

#include "report/axis_ticks.h"
#include "report/summary_keys.h"

namespace disktest::report {
namespace {

// Sums of up to millions of seconds times a stretch length stay far inside 128 bits.
using Wide = __int128;

// A window of seconds from first up to, but not including, first + length. Its sum is prefix[first
// + length] - prefix[first].
struct Stretch {
  std::size_t first = 0;
  std::size_t length = 0;
};

// The lowest mean over windows of at least minLength: it is always reached by a window shorter
// than 2 * minLength (a longer one splits into two of at least minLength, one no faster).
Stretch LowestMeanShortWindow(const std::vector<Wide>& prefix, std::size_t minLength) {
  // The prefix sums have one entry more than the series. The series must hold at least minLength
  // seconds, or prefix[minLength] below would lie past the end.
  const std::size_t n = prefix.size() - 1;
  Stretch best{0, minLength};
  Wide bestSum = prefix[minLength];
  for (std::size_t length = minLength; length < 2 * minLength && length <= n; ++length) {
    for (std::size_t first = 0; first + length <= n; ++first) {
      const Wide sum = prefix[first + length] - prefix[first];
      // Compares sum / length with bestSum / best.length by cross-multiplying, which keeps the
      // order because both lengths are positive. Equal means do not replace the best: 36 bytes in
      // 6 s against 30 in 5 s gives 180 on both sides, so the earlier find stays.
      if (sum * static_cast<Wide>(best.length) < bestSum * static_cast<Wide>(length)) {
        best = {first, length};
        bestSum = sum;
      }
    }
  }
  return best;
}

// The longest window of at least minLength whose mean equals the lowest one (the earliest of
// equal length). With b[i] = x[i] * L - S every such window sums to at least 0, so a window
// [i, j) of mean S / L is one where prefix B[i] equals B[j], and B[i] is then the highest of
// B[0..j - minLength].
Stretch LongestLowestMeanWindow(const std::vector<Wide>& prefix, std::size_t minLength,
                                Stretch shortest) {
  const std::size_t n = prefix.size() - 1;
  const Wide sum = prefix[shortest.first + shortest.length] - prefix[shortest.first];
  const Wide length = static_cast<Wide>(shortest.length);
  // This is B[j] of the comment above. With a lowest window of 50 bytes in 5 s, a second of 10
  // bytes leaves it level, one of 12 raises it by 10 and one of 8 lowers it by 10.
  const auto balance = [&](std::size_t j) { return prefix[j] * length - sum * static_cast<Wide>(j); };
  Stretch best = shortest;
  Wide highest = balance(0);
  std::size_t highestAt = 0;
  for (std::size_t j = minLength; j <= n; ++j) {
    const std::size_t candidate = j - minLength;
    // The candidate start trails j by minLength, so no window ending at j is too short. Only a
    // strictly higher balance moves the start, which keeps the earliest of equal starts and thus
    // the longest window.
    if (balance(candidate) > highest) {
      highest = balance(candidate);
      highestAt = candidate;
    }
    // Only a longer window replaces the best, so the earliest of equal length stays. In seven
    // equal seconds the window grows from 5 at j = 5 to 7 at j = 7.
    if (balance(j) == highest && j - highestAt > best.length) best = {highestAt, j - highestAt};
  }
  return best;
}

// An end offset of 300 after 100 bytes means the second began at 200; a result below 0 is raised
// to 0. The offsets must be empty or as long as bytes, which ComputeRunFigures ensures before
// calling.
std::optional<std::int64_t> BeganAt(std::span<const std::int64_t> offsets,
                                    const std::vector<std::int64_t>& bytes, std::size_t second) {
  if (offsets.empty()) return std::nullopt;
  return std::max<std::int64_t>(0, offsets[second] - bytes[second]);
}

nlohmann::json OffsetJson(const std::optional<std::int64_t>& offset) {
  return offset ? nlohmann::json(*offset) : nlohmann::json(nullptr);
}

// The choice rests on whether an offset is present, not on its value, so a run that began at
// offset 0 still names a place and not a second.
std::string WhereText(const std::optional<std::int64_t>& offset, std::int64_t second,
                      const char* word) {
  return std::string(word) + " " +
         (offset ? ShortBytes(static_cast<double>(*offset)) : std::to_string(second) + " s");
}

std::string SpeedText(std::int64_t bytesPerSecond) {
  return ShortSpeed(static_cast<double>(bytesPerSecond));
}

nlohmann::json SecondJson(const std::optional<SecondFigure>& figure) {
  if (!figure) return nullptr;
  return {{key::BytesPerSecond, figure->bytesPerSecond},
          {key::Offset, OffsetJson(figure->offset)},
          {key::Second, figure->second}};
}

}  // namespace

RunFigures ComputeRunFigures(std::span<const std::int64_t> rawBytes,
                             std::span<const std::int64_t> rawOffsets) {
  std::vector<std::int64_t> bytes(rawBytes.begin(), rawBytes.end());
  // The clamped copy serves everything below, including the step back from an end offset, so a
  // negative entry cannot push a second's beginning past its end.
  for (std::int64_t& value : bytes) value = std::max<std::int64_t>(value, 0);
  const std::span<const std::int64_t> offsets =
      rawOffsets.size() == bytes.size() ? rawOffsets : std::span<const std::int64_t>{};
  RunFigures figures;
  if (bytes.empty()) return figures;

  // Both searches return the first of equal values, which gives the earliest second; in a flat
  // series slowest and fastest are both second 0.
  const auto slowest = std::min_element(bytes.begin(), bytes.end());
  const auto fastest = std::max_element(bytes.begin(), bytes.end());
  const auto figureAt = [&](auto at) {
    const auto second = static_cast<std::size_t>(at - bytes.begin());
    return SecondFigure{*at, static_cast<std::int64_t>(second), BeganAt(offsets, bytes, second)};
  };
  figures.slowestSecond = figureAt(slowest);
  figures.fastestSecond = figureAt(fastest);

  constexpr auto minLength = static_cast<std::size_t>(SlowestStretchMinSeconds);
  // A series of 1 to 4 seconds keeps its two second figures but has no stretch. This check also
  // meets the length that both window searches require.
  if (bytes.size() < minLength) return figures;
  std::vector<Wide> prefix(bytes.size() + 1, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) prefix[i + 1] = prefix[i] + bytes[i];
  const Stretch stretch = LongestLowestMeanWindow(
      prefix, minLength, LowestMeanShortWindow(prefix, minLength));
  const Wide sum = prefix[stretch.first + stretch.length] - prefix[stretch.first];
  figures.slowestStretch = StretchFigure{
      static_cast<std::int64_t>(stretch.length),
      static_cast<std::int64_t>(sum / static_cast<Wide>(stretch.length)),
      static_cast<std::int64_t>(stretch.first), BeganAt(offsets, bytes, stretch.first)};
  return figures;
}

nlohmann::json FiguresJson(const RunFigures& figures) {
  nlohmann::json stretch = nullptr;
  if (figures.slowestStretch) {
    stretch = {{key::Seconds, figures.slowestStretch->seconds},
               {key::BytesPerSecond, figures.slowestStretch->bytesPerSecond},
               {key::Offset, OffsetJson(figures.slowestStretch->offset)},
               {key::Second, figures.slowestStretch->firstSecond}};
  }
  return {{key::SlowestSecond, SecondJson(figures.slowestSecond)},
          {key::FastestSecond, SecondJson(figures.fastestSecond)},
          {key::SlowestStretch, stretch}};
}

std::string FiguresText(const RunFigures& figures) {
  // ComputeRunFigures sets these two together, so only an empty series leaves the text empty; the
  // stretch is added separately because short series lack it.
  if (!figures.slowestSecond || !figures.fastestSecond) return {};
  const SecondFigure& slowest = *figures.slowestSecond;
  const SecondFigure& fastest = *figures.fastestSecond;
  std::string text = "slowest second " + SpeedText(slowest.bytesPerSecond) + " " +
                     WhereText(slowest.offset, slowest.second, "at") + ", fastest " +
                     SpeedText(fastest.bytesPerSecond) + " " +
                     WhereText(fastest.offset, fastest.second, "at");
  if (figures.slowestStretch) {
    const StretchFigure& stretch = *figures.slowestStretch;
    text += ", slowest " + std::to_string(stretch.seconds) + " s stretch " +
            SpeedText(stretch.bytesPerSecond) + " " +
            WhereText(stretch.offset, stretch.firstSecond, "from");
  }
  return text;
}

}  // namespace disktest::report
