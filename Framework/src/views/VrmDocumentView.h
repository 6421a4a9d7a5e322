#pragma once
// The portable logic of one document window's view: it owns the document's controller
// and offers each menu command as a pair, Can…Action for the menu's validation and
// …Action to perform it. The commands live in groups by menu (DocumentViewActionGroups.h);
// the pairs here forward to them. The window's view catches and posts what an action
// lets through. Main thread only.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DocumentController.h"
#include "Generalization.h"
#include "Interruption.h"
#include "MapSettingDialogs.h"
#include "ProjectionDescriptor.h"
#include "VrmViewBase.h"

// What the Datum action asks on behalf of the datum dialog: the auxiliary latitudes
// recommended for a datum with the first selected map's projection and centre.
class DatumActionAsker : public AskIfHandlesDatum {
 public:
  DatumActionAsker(ProjectionDescriptorPtr descriptor, const ProjectionCenter& center)
      : fDescriptor(std::move(descriptor)), fCenter(center) {}
  AuxiliaryLatitudes operator()(const Datum& datum) const override;

 private:
  ProjectionDescriptorPtr fDescriptor;
  ProjectionCenter fCenter;
};

class VrmDocumentView : public VrmViewBase {
 public:
  // The zoom factors the view steps through, smallest first.
  static constexpr std::array<double, 18> kZoomSteps = {0.05, 0.12, 0.25, 0.5, 0.75, 1,  1.25, 1.5, 2,
                                                        3,    4,    6,    8,   12,   16, 24,   32,  40};
  static bool IsZoomStep(double zoom);

  VrmDocumentView(std::shared_ptr<Model> model, IPlatformView* platformView, double zoom = 1);
  ~VrmDocumentView() override;

  // The lowest number no other living view of the model has.
  unsigned GetInstanceNumber() const { return fInstanceNumber; }
  const std::vector<double>& GetZoomSteps() const { return fZoomSteps; }
  double GetZoom() const { return fZoom; }
  DocumentController& GetController() const { return *fController; }

  // Edit actions.
  bool CanUndoAction() const;
  void UndoAction();
  bool CanRedoAction() const;
  void RedoAction();
  bool CanCutAction() const;
  void CutAction();
  bool CanCopyAction() const;
  void CopyAction();
  bool CanPasteAction() const;
  void PasteAction();
  bool CanDeleteAction() const;
  void DeleteAction();
  bool CanSelectAllAction() const;
  void SelectAllAction();
  bool CanDeselectAllAction() const;
  void DeselectAllAction();
  bool CanBringToFrontAction() const;
  void BringToFrontAction();
  bool CanSendToBackAction() const;
  void SendToBackAction();
  bool CanBringForwardAction() const;
  void BringForwardAction();
  bool CanSendBackwardAction() const;
  void SendBackwardAction();
  bool CanGroupAction() const;
  void GroupAction();
  bool CanUngroupAction() const;
  void UngroupAction();

  // Map actions, on the selected maps (objects with map settings) and placed images.
  bool ExactlyOneMapSelected() const;
  bool AtLeastOneMapSelected() const;
  Objects SelectedMaps() const;
  bool CanAddLayerToPlacedImageAction() const;
  bool CanSetPlacedImageResolutionAction() const;
  void SetPlacedImageResolutionAction();
  bool CanResetProjectionAction() const;
  void ResetProjectionAction();
  bool CanNominalScaleAction() const;
  void NominalScaleAction();
  bool CanMapSizeAction() const;
  void MapSizeAction();
  bool CanStretchFactorAction() const;
  void StretchFactorAction();
  bool CanProjectPointAction() const;
  void ProjectPointAction();
  // Whether a projection information setting is on; the command itself belongs to the
  // projection catalogue.
  bool CanGenerateInfosAction() const;
  bool CanUndistortedLocationAction() const;
  void UndistortedLocationAction();
  bool CanProjectionCenterAction() const;
  void ProjectionCenterAction();

  // Copy and paste of map attributes.
  bool CanCopyAttributesAction() const;
  void CopyAttributesAction();
  bool CanPasteAttributesAction() const;
  void PasteAttributesAction();

  // Map settings edited in a dialog: the first selected map's values are shown, and OK
  // sends them in one change (Boundaries to its one map, the others to every selected
  // map). Cancel changes nothing. A setting stored with an unexpected type raises the
  // any-cast error before any dialog opens.
  bool CanBoundariesAction() const;
  void BoundariesAction();
  bool CanGraticuleAction() const;
  void GraticuleAction();
  bool CanLineStylesAction() const;
  void LineStylesAction();
  // An unknown projection name of the first map raises the registry's error first.
  bool CanDatumAction() const;
  void DatumAction();
  bool CanDatabasesAction() const;
  void DatabasesAction();
  // Generalization level, projection parameters, change of projection, new maps and
  // the page size.
  bool CanGeneralizationLevelAction() const;
  void GeneralizationLevelAction();
  // One map, whose projection shows parameters.
  bool CanParametersAction() const;
  void ParametersAction();
  bool CanChangeProjectionAction() const;
  // The chooser; each map changes in an undo step of its own.
  void ChangeProjectionAction();
  // A projection chosen in a class menu: the maps that show another projection change
  // in one step; a modifier key held when the menus were updated places a new map.
  void ChangeProjectionAction(const UTF8String& name);
  // kind 1 reprojects the databases, 2 is a distortion map; variant 0 the plain map.
  // The new map alone ends selected.
  void NewMapAction(unsigned kind, const UTF8String& name, unsigned variant);
  void NewMapAction();
  bool CanDocumentLayoutAction() const { return true; }
  // The page size, also in printable pages of printablePage points.
  void DocumentLayoutAction(const Vector2& printablePage);

  // Arrangement and drawing. The margin dialog remembers its value; the margin overload
  // skips the dialog and the remembered value, answering the controller's result.
  bool CanSizeDocumentToContentAction() const;
  void SizeDocumentToContentAction();
  bool SizeDocumentToContentAction(double margin);
  bool CanAlignMultipleAction() const;
  void AlignMultipleAction();
  // rect in document coordinates: the document's area, or its part the window shows.
  bool CanCenterWithinRectAction() const;
  void CenterWithinRectAction(const Rect2& rect);
  bool CanScaleMapsWithinRectAction() const;
  void ScaleMapsWithinRectAction(const Rect2& rect);
  bool CanCancelDrawingAction() const;
  void CancelDrawingAction();
  bool CanRedrawAction() const;
  void RedrawAction();

  // Map menu states (item code to 0 off, 1 mixed, 2 on) and the actions that set them,
  // changing only the maps whose value differs, in one step.
  std::map<unsigned, unsigned> GetGeneralizeVectorsMenuState() const;
  void SetGeneralizeVectorsAction(Generalization::Kinds code);
  // 0 no map, 1 all off, 2 all on, 3 mixed.
  unsigned GetTissotMenuState() const;
  void SetTissotAction();
  // Bits 1 draft, 2 proof, 4 final present, 8 more than one.
  unsigned GetMapQualityMenuState() const;
  void SetMapQualityAction(unsigned short quality);
  std::map<unsigned, unsigned> GetInterruptionsMenuState() const;
  // Gores and rosettes ask for the lobe count first.
  void SetInterruptionsAction(IInterruption::Styles style);
  // Analysis, blend and export. Blend and the animation frames take the two selected
  // maps left to right on the page, in selection order on equal x. The exports answer
  // whether a file was written.
  bool CanDistortionVisualizationAction() const;
  void DistortionVisualizationAction();
  bool CanBlendAction() const;
  void BlendAction();
  bool CanExportAnimationFramesAction() const;
  void ExportAnimationFramesAction();
  bool CanExportSelectedItemsAction() const { return NumberOfSelectedObjects() > 0; }
  bool ExportSelectedItemsAction();
  bool ExportDocumentAction();

 private:
  typedef std::set<std::pair<std::shared_ptr<Model>, unsigned>> InstanceSet;
  static InstanceSet gViewInstanceSet;

  std::shared_ptr<DocumentController> fController;
  Objects fSavedSelection;
  std::vector<double> fZoomSteps;
  unsigned fInstanceNumber = 0;
  double fZoom;

 public:
  // Direct manipulation, zoom and the settings each view keeps in its document.
  // The front-most page item among the container's children whose draw rectangle
  // (edges included, either corner order) holds the point and that accepts it; empty
  // when none does.
  std::shared_ptr<ModelObject> HitTest(std::shared_ptr<ModelObject> container, Vector2 point) const;
  // The arrow keys: moves the selection by view units, refused when an item would
  // leave the document area.
  void NudgeAction(int dx, int dy);
  // Each drag event moves the selection by the drag's whole document offset, replacing
  // the previous event's move (undoPrevious) so that a drag leaves one undo step.
  void DragSelectedHelper(Vector2 offset, bool undoPrevious);
  // The end of an item drag: a drag that left an item outside the document area is
  // reported and undone, and cannot be redone.
  void EnforcePageItemsWithinDocumentBoundsHelper();
  // Rubber-band selection over the enclosing group's top-level items; the rectangle is
  // in document coordinates and what was selected at the start stays selected.
  void StartSelectionRectDragHelper();
  void SelectionRectDragHelper(Rect2 rect);
  void EndSelectionRectDragHelper();
  // The neighbouring zoom steps; the ends of the range hold.
  double NextZoomFactor(double zoom) const;
  double PreviousZoomFactor(double zoom) const;
  // The zoom at which the selected items' pixels are screen pixels, and the centre of
  // the last of them; false when they report none or disagree (outputs then as they
  // were, or the centre of the first). Either pointer may be null.
  bool ActualPixelsOfSelectedObjectHelper(double* zoom, Vector2* centre) const;
  // "view" and the instance number: the prefix of this view's keys in the document.
  UTF8String GetPrefsName() const;
  bool GetHasRulersPref() const;
  void SetHasRulersPref(bool hasRulers);
  bool GetDrawingPageBoundariesPref() const;
  void SetDrawingPageBoundariesPref(bool drawing);
  // False, with the outputs untouched, unless the document holds both values of the
  // pair with their own types and finite numbers.
  bool GetPersistedWindowPosition(Rect2& rect, bool& isMaximized) const;
  void SetPersistedWindowPosition(const Rect2& rect, bool isMaximized);
  bool GetPersistedViewPosition(Vector2& documentCenter, double& zoom) const;
  void SetPersistedViewPosition(const Vector2& documentCenter, double zoom);
  // Adds the projection name of every selected map.
  void GetFullNamesOfSelectedProjections(std::set<UTF8String>& names) const;

  // Vector-database editing on the document's segment items.
  void ImportDatabaseForEdit(const UTF8String& path);
  void ToggleClosedPathVisibility();
  // One or two selected objects, all segment items.
  bool CanJoinSelectedPathsAction() const;
  void JoinSelectedPathsAction();
  void ExportModifiedDatabase();

  // Developer commands. Generate Infos writes the projection information pages
  // (runMainLoopFor lets the sample maps render); the filter test runs on the one
  // selected thread-rendered item in one transaction, and nothing with another selection.
  void GenerateInfosAction(const std::function<void(double)>& runMainLoopFor);
  void TestFilterAction();

 private:
  // Whether the latest drag event's move is the newest undo step.
  bool fDragMoveMade = false;
};
