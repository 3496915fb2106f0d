#pragma once

#include <cstddef>

// Empties a list kept from one parse to the next; one that grew past `keep`
// gives its memory back, so a single large page does not hold it for good.
template<typename List>
void resetScratchList(List& list, size_t keep)
{
    if (list.capacity() > keep)
        List().swap(list);
    else
        list.clear();
}
