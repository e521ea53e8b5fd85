// The keys of disktest-cli's JSON summary, for the program that writes it and for the pictures
// that read it back: a key named once cannot be written one way and read another.
#pragma once

namespace disktest::report::key {

// The summary's own.
inline constexpr char Command[] = "command";
// The text is the stored format: after a change here both programs still agree with each other,
// but summaries written earlier no longer match. Each key is an array, so sizeof counts the
// closing zero: 8 for the 7 letters of this one.
inline constexpr char Version[] = "version";
inline constexpr char ExitStatus[] = "exit_status";
inline constexpr char Stopped[] = "stopped";
inline constexpr char Signal[] = "signal";
inline constexpr char LeftBehind[] = "left_behind";
inline constexpr char RunState[] = "run_state";
inline constexpr char TotalBytes[] = "total_bytes";
// A separate key from TotalBytes in the same object; neither can stand in for the other.
inline constexpr char BytesMoved[] = "bytes_moved";
inline constexpr char TotalSize[] = "total_size";
// Only the suffix tells this key from TotalSize, as with SpeedBytesPerSecond and Speed below; both
// of each pair belong to the summary itself.
inline constexpr char TotalSizeBytes[] = "total_size_bytes";
inline constexpr char Speed[] = "speed";
inline constexpr char SpeedBytesPerSecond[] = "speed_bytes_per_second";
inline constexpr char ElapsedSeconds[] = "elapsed_seconds";
// One letter away from Second, a key of the nested objects. Swapping the two still compiles, and
// the lookup then misses.
inline constexpr char Seconds[] = "seconds";
inline constexpr char SecondOffsets[] = "second_offsets";
inline constexpr char Intervals[] = "intervals";
inline constexpr char IntervalLines[] = "interval_lines";
inline constexpr char Lines[] = "lines";
inline constexpr char LineCount[] = "line_count";
inline constexpr char Boxes[] = "boxes";
inline constexpr char BoxCounts[] = "box_counts";
// Settings, Damage, Medium and Durability have groups of their own further down; those keys are
// looked up inside these objects, not at the top level.
inline constexpr char Settings[] = "settings";
inline constexpr char Damage[] = "damage";
inline constexpr char Medium[] = "medium";
inline constexpr char BlocksInFlight[] = "blocks_in_flight";
inline constexpr char Durability[] = "durability";

// An interval's, a box's and a figure's.
inline constexpr char Bytes[] = "bytes";
// The summary's own speed has the longer key SpeedBytesPerSecond, so the level decides which of
// the two to use.
inline constexpr char BytesPerSecond[] = "bytes_per_second";
inline constexpr char Caption[] = "caption";
inline constexpr char Text[] = "text";
inline constexpr char Count[] = "count";
inline constexpr char SlowestSecond[] = "slowest_second";
inline constexpr char FastestSecond[] = "fastest_second";
inline constexpr char SlowestStretch[] = "slowest_stretch";
inline constexpr char Second[] = "second";
inline constexpr char Offset[] = "offset";

// The settings'.
inline constexpr char Block[] = "block";
inline constexpr char Increment[] = "increment";
inline constexpr char Request[] = "request";
inline constexpr char Target[] = "target";
// Without the total_ that the summary's own sizes carry.
inline constexpr char Size[] = "size";
inline constexpr char Unbuffered[] = "unbuffered";
inline constexpr char WriteThrough[] = "write_through";
inline constexpr char RandomAccess[] = "random_access";
inline constexpr char VerifyReads[] = "verify_reads";
// Not interchangeable with BlocksInFlight, which stands at the summary's own level.
inline constexpr char QueueDepth[] = "queue_depth";
// Only in the summary of a write or a verify whose pattern went over a whole device.
inline constexpr char OverDevice[] = "over_device";

// The damage's, its extents' and its capacity's.
inline constexpr char Exact[] = "exact";
inline constexpr char ComparedBytes[] = "compared_bytes";
// GoodBytes and OkBytes are two keys, as are ComparedBytes and CheckedBytes. The words are close
// in meaning, but a lookup matches the exact text.
inline constexpr char GoodBytes[] = "good_bytes";
inline constexpr char LostBytes[] = "lost_bytes";
inline constexpr char Classes[] = "classes";
inline constexpr char ChangedWords[] = "changed_words";
inline constexpr char ChangedBits[] = "changed_bits";
inline constexpr char MayHaveReadCache[] = "may_have_read_cache";
inline constexpr char ZerosVisible[] = "zeros_visible";
inline constexpr char OkBytes[] = "ok_bytes";
inline constexpr char CheckedBytes[] = "checked_bytes";
inline constexpr char Extents[] = "extents";
// Singular, beside Classes above: this group serves several objects, so the object at hand decides
// which one applies.
inline constexpr char Class[] = "class";
inline constexpr char SourceOffset[] = "source_offset";
inline constexpr char ExtentsDropped[] = "extents_dropped";
inline constexpr char Capacity[] = "capacity";
inline constexpr char RealBytes[] = "real_bytes";
inline constexpr char LostFromOffset[] = "lost_from_offset";
inline constexpr char Kind[] = "kind";
// The words check_file in the text keep this offset apart from LostFromOffset.
inline constexpr char LostFromCheckFileOffset[] = "lost_from_check_file_offset";
// Belongs to this group, while the summary's Medium leads to an object with other keys.
inline constexpr char MediumBytes[] = "medium_bytes";

// The durability's, after a verify against a witness.
inline constexpr char AcknowledgedBytes[] = "acknowledged_bytes";
// The counts come in pairs, each with its lost part; LostBytes without a prefix is the damage's.
inline constexpr char AcknowledgedLostBytes[] = "acknowledged_lost_bytes";
inline constexpr char UnacknowledgedBytes[] = "unacknowledged_bytes";
inline constexpr char UnacknowledgedLostBytes[] = "unacknowledged_lost_bytes";
inline constexpr char FlushHonest[] = "flush_honest";

// A probe's, beside its "kind", "target" and "announced_bytes".
inline constexpr char UsableBytes[] = "usable_bytes";

// The medium's.
inline constexpr char AnnouncedBytes[] = "announced_bytes";
inline constexpr char InUseBesideAtWrite[] = "in_use_beside_at_write";
inline constexpr char HoldsBytes[] = "holds_bytes";

}  // namespace disktest::report::key
