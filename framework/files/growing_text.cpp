#include "framework/files/growing_text.h"

TString<WideChar> ReadGrowingText(TextQuery query, int32_t firstCapacity) {
    TString<WideChar> text;
    int32_t capacity = firstCapacity > 0 ? firstCapacity : 1;
    while (capacity <= kLongestQueriedText + 1) {
        text.Reserve(capacity - 1);
        int32_t length = query(text.GetBuffer(), capacity);
        if (length <= 0)
            break;
        if (length < capacity) {
            text.SetLength(length);
            return text;
        }
        // A query that knows the room it needs says so; others get doubled.
        capacity = length > capacity * 2 ? length : capacity * 2;
    }
    return TString<WideChar>();
}
