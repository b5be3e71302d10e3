#pragma once

#include <string>
#include <vector>

#include "word97/word97_bytes.h"

namespace velmora::word97 {

// Where the pictures of a document's drawing data come from when they are linked rather than
// held in the file: a shape's picture, its fill or its line's fill named by a file name or URL.
// `drawingData` is the table the FIB calls DggInfo: the drawing group and one drawing for the
// main text and one for the headers, each a tree of Office Art records.
std::vector<std::string> linkedPictureNames(const Bytes& drawingData);

// The same for the Office Art records in [begin, end) of `data`, as an inline picture's shape.
void addLinkedPictureNames(const Bytes& data, std::size_t begin, std::size_t end,
                           std::vector<std::string>& names);

}  // namespace velmora::word97
