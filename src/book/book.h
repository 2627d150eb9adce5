// The opening book. Only the key-table initialisation exists so far; probing and making a book
// come later.
#pragma once

class Book {
  public:
    // Draws the book's own position-key tables. Called once from initTable().
    static void init();
};
