// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

// The ordered tasks a check walks: the count, read once per walk, and the
// task at each index from 0 up.
class TaskSource {
  public:
    virtual ~TaskSource() = default;
    virtual std::int16_t Count() const = 0;
    virtual clsTask& task(std::int16_t index) const = 0;
};

// The program's collection, newest task first.
class CollectionSource final : public TaskSource {
  public:
    explicit CollectionSource(const clsTasks& tasks) : tasks_(tasks) {}
    std::int16_t Count() const override { return tasks_.Count(); }
    clsTask& task(std::int16_t index) const override { return *tasks_.task(index); }

  private:
    const clsTasks& tasks_;
};

// Tasks held in a plain list, in its order.
class TaskListSource final : public TaskSource {
  public:
    explicit TaskListSource(const std::vector<std::shared_ptr<clsTask>>& tasks) : tasks_(tasks) {}
    std::int16_t Count() const override { return static_cast<std::int16_t>(tasks_.size()); }
    clsTask& task(std::int16_t index) const override {
        return *tasks_[static_cast<std::size_t>(index)];
    }

  private:
    const std::vector<std::shared_ptr<clsTask>>& tasks_;
};

}  // namespace velmora
