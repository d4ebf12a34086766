// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oracle/window_ops.h"

namespace oracle::testing {

// The box's name as the window's control names it.
inline std::string_view boxName(Box box)
{
    switch (box) {
    case Box::image1: return "image1";
    case Box::Image2: return "Image2";
    case Box::image3: return "image3";
    case Box::image4: return "image4";
    case Box::image5: return "image5";
    }
    return {};
}

// Records every window operation, in order, as a readable line, and keeps the
// text (the draw reads it back) and the card put in each box. With recordOps
// off it only keeps the text and the cards, for long runs.
class FakeWindow final : public WindowOps {
public:
    void setBoxVisible(Box box, bool visible) override { log(visible ? "show " : "hide ", boxName(box)); }
    std::optional<LoadFailure> loadPicture(Box box, int card, const std::string& file) override
    {
        log("load ", boxName(box), " ", file);
        if (!failingFiles.empty() && failingFiles.contains(file)) {
            return LoadFailure{box, file, "unreadable"};
        }
        cards[static_cast<std::size_t>(box)] = card;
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
    [[nodiscard]] int cardIn(Box box) const { return cards[static_cast<std::size_t>(box)]; }
    void forget()
    {
        cards = {};
        ops.clear();
    }

    bool recordOps = true;
    std::set<std::string> failingFiles;
    mutable std::vector<std::string> ops; // reading the text is an operation too
    std::array<int, oracle::kBoxCount> cards{};

private:
    // Joins its parts into one line only when recording, so that long runs pay nothing.
    void log(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) const
    {
        if (recordOps) {
            ops.push_back(std::string(a).append(b).append(c).append(d));
        }
    }

    std::string text_ = "Text1";
    std::string caption_ = "start";
};

} // namespace oracle::testing
