#include "ModelObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ModelFixtures.h"

namespace {

using Log = std::vector<std::string>;
using Objects = std::vector<std::shared_ptr<ModelObject>>;

struct OneItem {
  std::shared_ptr<Model> model = MakeModel();
  std::shared_ptr<TestItem> item = MakeObject<TestItem>(model);
  std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  void Change(int value) {
    InTransaction(model, [&] { item->SetValue(value); });
  }
};

// A model-to-model observer that logs into a shared log and may run something on a post-change.
class LoggingObserver : public IModelToModelObserver {
 public:
  explicit LoggingObserver(Log& log) : fLog(log) {}
  void NotifyObjectPreChange(std::shared_ptr<ModelObject>) override { fLog.push_back("model-pre"); }
  void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) override {
    fLog.push_back("model-post");
    if (fOnPost) fOnPost(object);
  }
  Log& fLog;
  std::function<void(const std::shared_ptr<ModelObject>&)> fOnPost;
};

TEST(ModelViews, ViewsMissingFromASnapshotGetTheNoSnapshotCalls) {
  OneItem m;
  RecordingView inSnapshot(1), later(2), gone(3);
  inSnapshot.AttachTo(m.model);
  gone.AttachTo(m.model);
  m.transactions->BeginTransaction();  // takes the views' snapshot
  later.AttachTo(m.model);
  gone.DetachFrom(m.model);
  m.item->SetValue(1);
  m.transactions->EndTransaction();
  for (RecordingView* v : {&inSnapshot, &later, &gone}) v->fLog.clear();

  m.transactions->Undo();
  EXPECT_EQ(inSnapshot.fLog, (Log{"will", "pre", "post", "has"}));
  EXPECT_EQ(later.fLog, (Log{"will-none", "pre", "post", "has-none"}));
  EXPECT_TRUE(gone.fLog.empty());
  inSnapshot.DetachFrom(m.model);
  later.DetachFrom(m.model);

  // Without views a snapshot is an empty map.
  EXPECT_TRUE(m.model->GetViewManager()->GetSnapshot()->fViews.empty());
}

TEST(ModelViews, OfTwoViewsWithOneIdentifierTheLastRegisteredIsCalled) {
  OneItem m;
  RecordingView first(7), second(7);
  m.model->GetViewManager()->RegisterView(&first);
  m.model->GetViewManager()->RegisterView(&second);
  m.model->GetViewManager()->UnregisterView(&first);  // does not remove the second
  m.Change(1);
  m.transactions->Undo();
  m.model->GetViewManager()->ReleaseAllDrawCachesOfObject(m.item);
  m.model->GetViewManager()->UpdateViewsOfThreadRenderedObject(m.item, nullptr);
  EXPECT_TRUE(first.fLog.empty());
  EXPECT_EQ(second.fLog, (Log{"will", "has", "release", "update"}));
  m.model->GetViewManager()->UnregisterView(&second);
}

TEST(ModelObservers, OrderOfNoticesAndObserversThatChangeMoreObjects) {
  OneItem m;
  Log log;
  LoggingObserver observer(log);
  RecordingView view(1);
  auto other = MakeObject<TestItem>(m.model);
  m.model->GetObserverManager()->RegisterModelToModelObserver(&observer);
  m.model->GetObserverManager()->RegisterModelToModelObserver(&observer);  // once is enough
  m.model->GetObserverManager()->RegisterModelToViewObserver(&view);
  m.model->GetObserverManager()->UnregisterModelToViewObserver(nullptr);
  // Hearing of the item, the observer changes the other object, which is announced in turn.
  observer.fOnPost = [&](const std::shared_ptr<ModelObject>& object) {
    if (object == m.item) other->SetValue(5);
  };
  m.Change(1);
  EXPECT_EQ(log, (Log{"model-pre", "model-post", "model-pre", "model-post"}));
  EXPECT_EQ(view.fPre, (Objects{m.item, other}));
  EXPECT_EQ(view.fPost.size(), 2u);

  // Undo is told to the views only, and restores what the observer changed.
  log.clear();
  view.fLog.clear();
  m.transactions->Undo();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(view.fLog, (Log{"pre", "post", "pre", "post"}));
  EXPECT_EQ(other->fValue, 0);

  // A change undone within its transaction still reaches the views.
  observer.fOnPost = nullptr;
  view.fPost.clear();
  InTransaction(m.model, [&] {
    m.item->SetValue(3);
    m.item->SetValue(0);
  });
  EXPECT_EQ(view.fPost, (Objects{m.item}));
  m.model->GetObserverManager()->UnregisterModelToModelObserver(&observer);
  m.model->GetObserverManager()->UnregisterModelToViewObserver(&view);
}

// A listener that, when told of a change, destroys one listener and registers another.
class MeddlingView : public RecordingView {
 public:
  using RecordingView::RecordingView;
  void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) override {
    RecordingView::NotifyObjectPreChange(object);
    if (fOnPre) fOnPre();
  }
  std::function<void()> fOnPre;
};

TEST(ModelListeners, ARegistrationEndsWithItsListener) {
  OneItem m;
  const auto observers = m.model->GetObserverManager();
  auto a = std::make_unique<MeddlingView>(1), b = std::make_unique<MeddlingView>(2);
  MeddlingView* low = a.get() < b.get() ? a.get() : b.get();   // told first
  MeddlingView* high = low == a.get() ? b.get() : a.get();
  std::unique_ptr<MeddlingView>& highOwner = high == a.get() ? a : b;
  low->AttachTo(m.model);
  high->AttachTo(m.model);
  RecordingView newcomer(3);
  low->fOnPre = [&] {
    highOwner.reset();  // destroyed without unregistering
    newcomer.AttachTo(m.model);
  };
  m.Change(1);
  low->fOnPre = nullptr;
  EXPECT_EQ(low->fPre.size(), 1u);
  // The newcomer came after the change was announced; it hears of the end.
  EXPECT_TRUE(newcomer.fPre.empty());
  EXPECT_EQ(newcomer.fPost.size(), 1u);

  // The destroyed view is neither called nor kept.
  m.transactions->Undo();
  EXPECT_EQ(low->fLog.back(), "has");
  EXPECT_EQ(newcomer.fLog.back(), "has-none");
  EXPECT_EQ(m.model->GetViewManager()->GetSnapshot()->fViews.size(), 2u);
  low->DetachFrom(m.model);
  newcomer.DetachFrom(m.model);
}

}  // namespace
