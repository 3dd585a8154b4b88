#pragma once
// Settings of the file list shared with the main window and the store
// (the numbers are the stored values of ViewStyle and SortBy).

namespace corvina {

enum class ViewStyle { LargeIcons = 1, SmallIcons = 2, List = 3, Details = 4 };
enum class SortOrder { Name = 1, Size = 2, Date = 3, Type = 4 };

} // namespace corvina
