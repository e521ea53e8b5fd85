/*
 * Derives the whole expected JSON object from a list of extents and an optional capacity verdict.
 * One pass over the extents sums the lost bytes, in total and by class, and lists each extent in
 * the order given; the good bytes are what remains of checkedBytes. With 4096 bytes checked and
 * one zeroed extent of 512, lost is 512 and good is 3584.
 */
#include "expected_damage.h"

namespace disktest::testing {

nlohmann::json ExpectedDamage(std::int64_t checkedBytes, const std::vector<ExpectedExtent>& extents,
                              const std::optional<ExpectedCapacity>& capacity) {
  nlohmann::json classes = {{"zeroed", 0},    {"erased", 0},     {"overwritten", 0},
                            {"changed", 0},   {"corrupted", 0},  {"unreadable", 0},
                            {"missing", 0}};
  nlohmann::json listed = nlohmann::json::array();
  std::int64_t lost = 0;
  for (const ExpectedExtent& extent : extents) {
    // The kind must be one of the seven keys above: another key would be added as null, and get
    // throws on null. Extents must not overlap, or their shared bytes count twice.
    classes[extent.kind] = classes[extent.kind].get<std::int64_t>() + extent.bytes;
    lost += extent.bytes;
    nlohmann::json entry = {
        {"offset", extent.offset}, {"bytes", extent.bytes}, {"class", extent.kind}};
    // The key is left out, not set to null, when there is no source offset.
    if (extent.sourceOffset) entry["source_offset"] = *extent.sourceOffset;
    listed.push_back(std::move(entry));
  }
  nlohmann::json verdict = nullptr;
  if (capacity) {
    verdict = {{"kind", capacity->kind},
               {"real_bytes", capacity->realBytes},
               {"lost_from_offset", capacity->lostFromOffset},
               {"lost_from_check_file_offset", capacity->lostFromOffset}};
    const bool wraps = capacity->kind == "wraps";
    if (capacity->mediumBytes) {
      verdict["medium_bytes"] = *capacity->mediumBytes;
    } else {
      // A drop without a given size leaves this null.
      verdict["medium_bytes"] = wraps ? nlohmann::json(capacity->realBytes) : nullptr;
    }
  }
  // Copies classes, which is moved from only in the object returned below.
  nlohmann::json exact = {
      {"compared_bytes", checkedBytes}, {"good_bytes", checkedBytes - lost},
      {"lost_bytes", lost},            {"classes", classes},
      {"changed_words", 0},            {"changed_bits", 0},
  };
  return {
      {"exact", std::move(exact)},
      {"may_have_read_cache", false},
      {"zeros_visible", true},
      {"ok_bytes", checkedBytes - lost},
      {"lost_bytes", lost},
      {"checked_bytes", checkedBytes},
      {"classes", std::move(classes)},
      {"extents", std::move(listed)},
      {"extents_dropped", 0},
      {"capacity", std::move(verdict)},
  };
}

}  // namespace disktest::testing
