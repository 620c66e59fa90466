#include "dialog/uSettingsDialog.h"

// The widget casts as plain casts: the checked ones would call the toolkit's type
// functions directly, and the toolkit is not linked (see ToolkitFunction).
#define G_DISABLE_CAST_CHECKS
#include <dlfcn.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/uMessages.h"
#include "core/uTickClock.h"
#include "dialog/uConfigModel.h"
#include "platform/uDisplayCheck.h"
#include "platform/uSignals.h"

namespace lumi {
namespace {

// GTK is loaded when the settings dialog opens instead of being linked: linked, it and
// the forty-odd libraries behind it would be loaded before main on every start of a
// screensaver that only plays. Glib and GObject stay linked (the picture loader needs
// them anyway).
void* Toolkit() {
  static void* const handle = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

// A toolkit function by name; the dialog cannot go on without one, so a missing one ends
// the program with the reason.
template <class F>
F ToolkitFunction(const char* name) {
  if (!Toolkit()) {
    const char* why = dlerror();
    Warn(std::string("the settings dialog cannot start: GTK 3 cannot be loaded (") + (why ? why : "libgtk-3.so.0") + ")");
    std::exit(1);
  }
  void* f = dlsym(Toolkit(), name);
  if (!f) {
    Warn(std::string("the settings dialog cannot start: GTK 3 lacks ") + name);
    std::exit(1);
  }
  return reinterpret_cast<F>(f);
}

// A call of a toolkit function, looked up once per place of call.
#define TOOLKIT(f) ([] { static const auto fn = ToolkitFunction<decltype(&f)>(#f); return fn; }())

const char* const kClockCorners[] = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};

class TSettingsDialog {
public:
  TSettingsDialog(const std::string& bundleSource, const std::string& iniFileName)
      : FModel(bundleSource, iniFileName) {}

  void Create();
  void FormShow();
  // The window is gone (closed, or ended by a stop signal): no main loop may run for it.
  bool Closed() const { return FClosed; }
  // Ends the dialog as a stop signal does.
  void Close() {
    if (FWindow) TOOLKIT(gtk_widget_destroy)(FWindow);
  }

private:
  void CreateTexts(GtkWidget* page);
  void CreateSpeed(GtkWidget* page);
  void CreateBoxes(GtkWidget* page);
  void CreateButtons(GtkWidget* page);
  GtkWidget* Check(const char* caption, void (TConfigModel::*handler)(bool));
  void Sync();  // the widgets show the model's state
  void UpdateTimer();
  void ShowError(const std::string& headline, const std::string& reason);
  void OK();
  void Cancel();
  void FormClose();

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnDraw(GtkWidget* w, cairo_t* cr, gpointer self);
  static gboolean OnTimer(gpointer self);
  static gboolean OnStopSignal(gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);

  TConfigModel FModel;
  GtkWidget* FWindow = nullptr;
  GtkWidget *lblTitle = nullptr, *lblDesc = nullptr, *imgPreview = nullptr;
  GtkWidget *SpeedSlider = nullptr, *ResetButton = nullptr;
  GtkWidget *cbStretch = nullptr, *cbProportional = nullptr, *cbSound = nullptr, *cbMusic = nullptr;
  GtkWidget *cbShowClock = nullptr, *cbClockPos = nullptr, *AutoPreviewBox = nullptr;
  GtkWidget *OKButton = nullptr, *CancelButton = nullptr;
  guint FPreviewTimer = 0;
  std::vector<guint> FSignalSources;
  GtkWidget* FErrorBox = nullptr;  // the message box while it shows
  bool FClosed = false;
  bool FSyncing = false;  // setting widgets from the model: their signals are not events
};

// A check box whose toggles go to the model.
GtkWidget* TSettingsDialog::Check(const char* caption, void (TConfigModel::*handler)(bool)) {
  GtkWidget* box = TOOLKIT(gtk_check_button_new_with_mnemonic)(caption);
  struct TBinding {
    TSettingsDialog* Self;
    void (TConfigModel::*Handler)(bool);
  };
  auto* b = new TBinding{this, handler};
  g_signal_connect_data(
      box, "toggled", G_CALLBACK(+[](GtkToggleButton* t, gpointer p) {
        auto* b = static_cast<TBinding*>(p);
        if (b->Self->FSyncing) return;
        (b->Self->FModel.*b->Handler)(TOOLKIT(gtk_toggle_button_get_active)(t));
        b->Self->Sync();
      }),
      b, [](gpointer p, GClosure*) { delete static_cast<TBinding*>(p); }, GConnectFlags(0));
  return box;
}

void TSettingsDialog::Create() {
  FWindow = TOOLKIT(gtk_window_new)(GTK_WINDOW_TOPLEVEL);
  TOOLKIT(gtk_window_set_title)(GTK_WINDOW(FWindow), "Settings");
  TOOLKIT(gtk_window_set_default_size)(GTK_WINDOW(FWindow), 485, 355);
  TOOLKIT(gtk_window_set_resizable)(GTK_WINDOW(FWindow), FALSE);
  TOOLKIT(gtk_window_set_position)(GTK_WINDOW(FWindow), GTK_WIN_POS_CENTER);
  TOOLKIT(gtk_window_set_type_hint)(GTK_WINDOW(FWindow), GDK_WINDOW_TYPE_HINT_DIALOG);
  g_signal_connect(FWindow, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(FWindow, "destroy", G_CALLBACK(OnDestroy), this);

  GtkWidget* page = TOOLKIT(gtk_box_new)(GTK_ORIENTATION_VERTICAL, 10);
  TOOLKIT(gtk_container_set_border_width)(GTK_CONTAINER(page), 12);
  TOOLKIT(gtk_container_add)(GTK_CONTAINER(FWindow), page);
  CreateTexts(page);
  CreateSpeed(page);
  CreateBoxes(page);
  CreateButtons(page);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) FSignalSources.push_back(g_unix_signal_add(sig, OnStopSignal, this));
}

// The preview beside the title and description.
void TSettingsDialog::CreateTexts(GtkWidget* page) {
  GtkWidget* top = TOOLKIT(gtk_box_new)(GTK_ORIENTATION_HORIZONTAL, 12);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(page), top, FALSE, FALSE, 0);
  imgPreview = TOOLKIT(gtk_drawing_area_new)();
  TOOLKIT(gtk_widget_set_size_request)(imgPreview, kPreviewWidth, kPreviewHeight);
  g_signal_connect(imgPreview, "draw", G_CALLBACK(OnDraw), this);
  GtkWidget* frame = TOOLKIT(gtk_frame_new)(nullptr);
  TOOLKIT(gtk_frame_set_shadow_type)(GTK_FRAME(frame), GTK_SHADOW_IN);
  TOOLKIT(gtk_widget_set_valign)(frame, GTK_ALIGN_START);
  TOOLKIT(gtk_container_add)(GTK_CONTAINER(frame), imgPreview);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(top), frame, FALSE, FALSE, 0);
  GtkWidget* texts = TOOLKIT(gtk_box_new)(GTK_ORIENTATION_VERTICAL, 6);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(top), texts, TRUE, TRUE, 0);
  lblTitle = TOOLKIT(gtk_label_new)(FModel.TitleText().c_str());
  PangoAttrList* bold = TOOLKIT(pango_attr_list_new)();
  TOOLKIT(pango_attr_list_insert)(bold, TOOLKIT(pango_attr_weight_new)(PANGO_WEIGHT_BOLD));
  TOOLKIT(gtk_label_set_attributes)(GTK_LABEL(lblTitle), bold);
  TOOLKIT(pango_attr_list_unref)(bold);
  lblDesc = TOOLKIT(gtk_label_new)(FModel.DescriptionText().c_str());
  for (GtkWidget* l : {lblTitle, lblDesc}) {
    TOOLKIT(gtk_label_set_xalign)(GTK_LABEL(l), 0);
    TOOLKIT(gtk_label_set_line_wrap)(GTK_LABEL(l), TRUE);
    TOOLKIT(gtk_label_set_max_width_chars)(GTK_LABEL(l), 28);
    TOOLKIT(gtk_box_pack_start)(GTK_BOX(texts), l, FALSE, FALSE, 0);
  }
}

// Speed: 21 positions over the speed table, a mark every 5, and Reset.
void TSettingsDialog::CreateSpeed(GtkWidget* page) {
  GtkWidget* speed = TOOLKIT(gtk_box_new)(GTK_ORIENTATION_HORIZONTAL, 8);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(page), speed, FALSE, FALSE, 0);
  GtkWidget* Label5 = TOOLKIT(gtk_label_new_with_mnemonic)("Spee_d");
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(speed), Label5, FALSE, FALSE, 0);
  SpeedSlider = TOOLKIT(gtk_scale_new_with_range)(GTK_ORIENTATION_HORIZONTAL, 0, kSpeedPositions - 1, 1);
  TOOLKIT(gtk_scale_set_draw_value)(GTK_SCALE(SpeedSlider), FALSE);
  TOOLKIT(gtk_range_set_increments)(GTK_RANGE(SpeedSlider), 1, 5);
  TOOLKIT(gtk_range_set_round_digits)(GTK_RANGE(SpeedSlider), 0);
  for (int p = 0; p < kSpeedPositions; p += 5) TOOLKIT(gtk_scale_add_mark)(GTK_SCALE(SpeedSlider), p, GTK_POS_BOTTOM, nullptr);
  TOOLKIT(gtk_label_set_mnemonic_widget)(GTK_LABEL(Label5), SpeedSlider);
  g_signal_connect(SpeedSlider, "value-changed", G_CALLBACK(+[](GtkRange* r, gpointer p) {
                     auto* self = static_cast<TSettingsDialog*>(p);
                     if (self->FSyncing) return;
                     self->FModel.SpeedChanged(static_cast<int>(std::lround(TOOLKIT(gtk_range_get_value)(r))));
                     self->Sync();
                   }),
                   this);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(speed), SpeedSlider, TRUE, TRUE, 0);
  ResetButton = TOOLKIT(gtk_button_new_with_mnemonic)("_Reset");
  g_signal_connect(ResetButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) {
                     auto* self = static_cast<TSettingsDialog*>(p);
                     self->FModel.ResetSpeed();
                     self->Sync();
                   }),
                   this);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(speed), ResetButton, FALSE, FALSE, 0);
}

// The boxes, and the clock's corner beside Show Clock.
void TSettingsDialog::CreateBoxes(GtkWidget* page) {
  GtkWidget* grid = TOOLKIT(gtk_grid_new)();
  TOOLKIT(gtk_grid_set_row_spacing)(GTK_GRID(grid), 4);
  TOOLKIT(gtk_grid_set_column_spacing)(GTK_GRID(grid), 16);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(page), grid, FALSE, FALSE, 0);
  cbStretch = Check("S_tretch", &TConfigModel::SetStretch);
  cbProportional = Check("_Proportional", &TConfigModel::SetProportional);
  cbSound = Check("_Sound", &TConfigModel::SetSound);
  cbMusic = Check("_Music", &TConfigModel::SetMusic);
  cbShowClock = Check("Show _Clock", &TConfigModel::SetShowClock);
  cbClockPos = TOOLKIT(gtk_combo_box_text_new)();
  for (const char* c : kClockCorners) TOOLKIT(gtk_combo_box_text_append_text)(GTK_COMBO_BOX_TEXT(cbClockPos), c);
  g_signal_connect(cbClockPos, "changed", G_CALLBACK(+[](GtkComboBox* c, gpointer p) {
                     auto* self = static_cast<TSettingsDialog*>(p);
                     if (self->FSyncing) return;
                     self->FModel.SetClockPos(TOOLKIT(gtk_combo_box_get_active)(c));
                     self->Sync();
                   }),
                   this);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbStretch, 0, 0, 1, 1);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbProportional, 1, 0, 1, 1);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbSound, 0, 1, 1, 1);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbMusic, 1, 1, 1, 1);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbShowClock, 0, 2, 1, 1);
  TOOLKIT(gtk_grid_attach)(GTK_GRID(grid), cbClockPos, 1, 2, 1, 1);
}

// Auto Preview on the left, OK and Cancel on the right; OK is the default button.
void TSettingsDialog::CreateButtons(GtkWidget* page) {
  GtkWidget* bottom = TOOLKIT(gtk_box_new)(GTK_ORIENTATION_HORIZONTAL, 8);
  TOOLKIT(gtk_box_pack_end)(GTK_BOX(page), bottom, FALSE, FALSE, 0);
  AutoPreviewBox = Check("_Auto Preview", &TConfigModel::AutoPreviewChanged);
  TOOLKIT(gtk_box_pack_start)(GTK_BOX(bottom), AutoPreviewBox, FALSE, FALSE, 0);
  CancelButton = TOOLKIT(gtk_button_new_with_label)("Cancel");
  OKButton = TOOLKIT(gtk_button_new_with_label)("OK");
  TOOLKIT(gtk_box_pack_end)(GTK_BOX(bottom), CancelButton, FALSE, FALSE, 0);
  TOOLKIT(gtk_box_pack_end)(GTK_BOX(bottom), OKButton, FALSE, FALSE, 0);
  g_signal_connect(OKButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) { static_cast<TSettingsDialog*>(p)->OK(); }),
                   this);
  g_signal_connect(CancelButton, "clicked",
                   G_CALLBACK(+[](GtkButton*, gpointer p) { static_cast<TSettingsDialog*>(p)->Cancel(); }), this);
  TOOLKIT(gtk_widget_set_can_default)(OKButton, TRUE);
  TOOLKIT(gtk_window_set_default)(GTK_WINDOW(FWindow), OKButton);
}

void TSettingsDialog::FormShow() {
  TOOLKIT(gtk_widget_show_all)(FWindow);
  const std::string error = FModel.FormShow();
  TOOLKIT(gtk_label_set_text)(GTK_LABEL(lblTitle), FModel.TitleText().c_str());
  TOOLKIT(gtk_label_set_text)(GTK_LABEL(lblDesc), FModel.DescriptionText().c_str());
  // An empty description is greyed the way the theme greys secondary text.
  GtkStyleContext* style = TOOLKIT(gtk_widget_get_style_context)(lblDesc);
  if (FModel.DescriptionGreyed()) TOOLKIT(gtk_style_context_add_class)(style, "dim-label");
  else TOOLKIT(gtk_style_context_remove_class)(style, "dim-label");
  Sync();
  TOOLKIT(gtk_widget_queue_draw)(imgPreview);
  if (!error.empty()) ShowError("The screensaver's scene cannot be shown.", error);
}

void TSettingsDialog::Sync() {
  FSyncing = true;
  TOOLKIT(gtk_range_set_value)(GTK_RANGE(SpeedSlider), FModel.SpeedPosition());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(cbStretch), FModel.Stretch());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(cbProportional), FModel.Proportional());
  TOOLKIT(gtk_widget_set_sensitive)(cbProportional, FModel.ProportionalEnabled());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(cbSound), FModel.Sound());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(cbMusic), FModel.Music());
  TOOLKIT(gtk_widget_set_sensitive)(cbMusic, FModel.MusicEnabled());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(cbShowClock), FModel.ShowClock());
  TOOLKIT(gtk_combo_box_set_active)(GTK_COMBO_BOX(cbClockPos), FModel.ClockPos());
  TOOLKIT(gtk_toggle_button_set_active)(GTK_TOGGLE_BUTTON(AutoPreviewBox), FModel.AutoPreview());
  FSyncing = false;
  UpdateTimer();
}

// The timer exists only while the preview runs: stopped, the preview costs nothing.
void TSettingsDialog::UpdateTimer() {
  if (FModel.PreviewRunning() && FPreviewTimer == 0) {
    FPreviewTimer = g_timeout_add(1, OnTimer, this);
  } else if (!FModel.PreviewRunning() && FPreviewTimer != 0) {
    g_source_remove(FPreviewTimer);
    FPreviewTimer = 0;
  }
}

gboolean TSettingsDialog::OnTimer(gpointer p) {
  auto* self = static_cast<TSettingsDialog*>(p);
  self->FPreviewTimer = 0;
  if (!self->FModel.PreviewFrame()) return G_SOURCE_REMOVE;
  TOOLKIT(gtk_widget_queue_draw)(self->imgPreview);
  // The next frame when the period is over; the main loop serves the controls meanwhile.
  self->FPreviewTimer = g_timeout_add(self->FModel.PreviewDelay(GetTickCount()), OnTimer, self);
  return G_SOURCE_REMOVE;
}

gboolean TSettingsDialog::OnDraw(GtkWidget*, cairo_t* cr, gpointer p) {
  const TBitmap32& bmp = static_cast<TSettingsDialog*>(p)->FModel.PreviewBitmap();
  if (bmp.Empty()) return FALSE;
  // Cairo only reads the pixels of a source surface.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<TColor32*>(bmp.Bits())), CAIRO_FORMAT_RGB24, bmp.Width(),
      bmp.Height(), bmp.Stride() * 4);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(s);
  return TRUE;
}

void TSettingsDialog::ShowError(const std::string& headline, const std::string& reason) {
  Warn(headline + " " + reason);
  GtkWidget* box = TOOLKIT(gtk_message_dialog_new)(GTK_WINDOW(FWindow), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", headline.c_str());
  TOOLKIT(gtk_message_dialog_format_secondary_text)(GTK_MESSAGE_DIALOG(box), "%s", reason.c_str());
  TOOLKIT(gtk_window_set_title)(GTK_WINDOW(box), "Settings");
  FErrorBox = box;
  TOOLKIT(gtk_dialog_run)(GTK_DIALOG(box));
  FErrorBox = nullptr;
  TOOLKIT(gtk_widget_destroy)(box);
}

// OK: written, the dialog closes; not written, the reason is shown and the dialog stays.
void TSettingsDialog::OK() {
  const std::string error = FModel.Accept();
  Sync();
  if (error.empty()) TOOLKIT(gtk_widget_destroy)(FWindow);
  else ShowError("The settings could not be saved.", error);
}

void TSettingsDialog::Cancel() {
  FModel.Cancel();
  Sync();
  TOOLKIT(gtk_widget_destroy)(FWindow);
}

gboolean TSettingsDialog::OnKey(GtkWidget*, GdkEventKey* e, gpointer p) {
  auto* self = static_cast<TSettingsDialog*>(p);
  switch (e->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A focused button (Cancel, Reset, a check box) takes Return as its own press; Return
      // means OK only where no button has the focus.
      GtkWidget* focus = TOOLKIT(gtk_window_get_focus)(GTK_WINDOW(self->FWindow));
      if (focus && focus != self->OKButton &&
          G_TYPE_CHECK_INSTANCE_TYPE(focus, TOOLKIT(gtk_button_get_type)()) &&
          TOOLKIT(gtk_widget_is_sensitive)(focus)) {
        TOOLKIT(gtk_widget_activate)(focus);
        return TRUE;
      }
      self->OK();
      return TRUE;
    }
    case GDK_KEY_Escape:
      self->Cancel();
      return TRUE;
    default:
      return FALSE;
  }
}

// A stop signal closes the dialog as its window's close command does: nothing is written.
// A message box showing runs a loop of its own, which the signal ends too.
gboolean TSettingsDialog::OnStopSignal(gpointer p) {
  auto* self = static_cast<TSettingsDialog*>(p);
  if (self->FErrorBox) TOOLKIT(gtk_dialog_response)(GTK_DIALOG(self->FErrorBox), GTK_RESPONSE_DELETE_EVENT);
  if (self->FWindow) TOOLKIT(gtk_widget_destroy)(self->FWindow);
  return G_SOURCE_CONTINUE;
}

void TSettingsDialog::FormClose() {
  FWindow = nullptr;
  FClosed = true;
  if (FPreviewTimer != 0) g_source_remove(FPreviewTimer);
  FPreviewTimer = 0;
  for (guint id : FSignalSources) g_source_remove(id);
  FSignalSources.clear();
  FModel.FormClose();
}

void TSettingsDialog::OnDestroy(GtkWidget*, gpointer p) {
  static_cast<TSettingsDialog*>(p)->FormClose();
  if (TOOLKIT(gtk_main_level)() > 0) TOOLKIT(gtk_main_quit)();
}

}  // namespace

int RunSettingsDialog(const std::string& bundleSource, const std::string& iniFileName) {
  if (!Toolkit()) {
    const char* why = dlerror();
    Warn(std::string("the settings dialog needs GTK 3: ") + (why ? why : "libgtk-3.so.0"));
    return 1;
  }
  const bool connected = TOOLKIT(gtk_init_check)(nullptr, nullptr);
  // The toolkit has its own connection now (or none): the display check's may go.
  ReleaseDisplayCheck();
  if (!connected) {
    const char* display = std::getenv("DISPLAY");
    Warn(std::string("the settings dialog needs a display, and ") +
         (display && *display ? display : "none (DISPLAY is not set)") + " cannot be opened");
    return 1;
  }
  // Until Create hands SIGTERM, SIGINT and SIGHUP to the main loop, the program's own
  // handlers only note them: one that came while GTK loaded ends the dialog here.
  if (StopRequested()) return 0;
  TSettingsDialog form(bundleSource, iniFileName);
  form.Create();
  if (StopRequested()) {
    form.Close();
    return 0;
  }
  form.FormShow();
  // A signal while the start-up message showed closed the window already: a main loop
  // now would wait for ever with no window, holding the single-instance lock.
  if (!form.Closed()) TOOLKIT(gtk_main)();
  return 0;
}

}  // namespace lumi
