#pragma once
#include <string>

#include <nlohmann/json.hpp>

// What the operator's command lets a mail, a notice or a code give: each gift a reward kind of the
// game or a board item of the shipped item table, with a whole count from 1 to its kind's bound.
// Empty when `gifts` (a mail's "gift" or a code's "gifts") is fine; otherwise what is wrong with it.
std::string GiftListProblem(const nlohmann::json& gifts, const std::string& itemTablePath);
