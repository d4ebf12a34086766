/*
 * Implements WindowOps as a recorder: each call adds a line such as "load image1 vqk05.jpg" or
 * "read Text1" to ops. A picture that loads has its file name kept for its box, so cardIn can turn
 * it back into a card number. A file listed in failingFiles makes loadPicture return "unreadable"
 * and is not kept. forget empties ops and the boxes between draws but keeps the text and the
 * caption, so one draw sees what the draw before it left.
 */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "deck.h"
#include "draw.h"
#include "scripted_random.h"

namespace oracle::testing {

// Records every window operation, in order, as a readable line.
class FakeWindow final : public WindowOps {
public:
    void setBoxVisible(Box box, bool visible) override
    {
        log((visible ? "show " : "hide ") + std::string(boxName(box)));
    }
    std::optional<std::string> loadPicture(Box box, const std::string& file) override
    {
        log("load " + std::string(boxName(box)) + " " + file);
        // A failing file is logged as a load but never stored, so cardIn keeps the box's earlier
        // card, or 0.
        if (failingFiles.contains(file)) {
            return "unreadable";
        }
        loaded[static_cast<std::size_t>(box)] = file;
        return std::nullopt;
    }
    void setTextVisible(bool visible) override { log(visible ? "show Text1" : "hide Text1"); }
    void setText(const std::string& text) override
    {
        log("set Text1");
        text_ = text;
    }
    [[nodiscard]] std::string text() const override
    {
        log("read Text1");
        return text_;
    }
    void setCaption(const std::string& caption) override
    {
        log("set Label1");
        caption_ = caption;
    }

    [[nodiscard]] const std::string& shownText() const { return text_; }
    [[nodiscard]] const std::string& caption() const { return caption_; }
    // Card number last loaded into a box, 0 for none.
    [[nodiscard]] int cardIn(Box box) const
    {
        const std::string& file = loaded[static_cast<std::size_t>(box)];
        // Characters 3 and 4 of a name such as "vqk15.jpg" are "15", which gives 15.
        return file.empty() ? 0 : std::stoi(file.substr(3, 2));
    }
    void forget()
    {
        loaded = {};
        ops.clear();
    }

    // When set to false, log drops each call, while text, caption and loaded pictures are still
    // kept.
    bool recordOps = true;
    std::set<std::string> failingFiles;
    // mutable so that the const text() can still log its read.
    mutable std::vector<std::string> ops; // reading the text is an operation too
    // Indexed by the Box value cast to a number, one slot for each of the five picture boxes.
    std::array<std::string, 5> loaded{};

private:
    void log(std::string op) const
    {
        if (recordOps) {
            ops.push_back(std::move(op));
        }
    }

    std::string text_ = "Text1";
    // The draw tests compare the caption against "start" to show that a draw did not set it.
    std::string caption_ = "start";
};

} // namespace oracle::testing
