#include "book/book.h"

// The book's key tables arrive with the book itself; until then there is nothing to draw.
void Book::init() {}
