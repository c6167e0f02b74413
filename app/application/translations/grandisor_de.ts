<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ProductName</name>
    <message>
        <source>Grandisor AI</source>
        <translation>Grandisor KI</translation>
    </message>
    <message>
        <source>VEMRA</source>
        <translation>VEMRA</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Ausführen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>VEMRA web-site</source>
        <translation>VEMRA-Webseite</translation>
    </message>
    <message>
        <source>About VEMRA</source>
        <translation>Über VEMRA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1-Homepage...</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>BTN_RUN_HINT</source>
        <translation>Ausführen: vergrößert das ganze Bild auf die gewählte Größe mit dem gewählten Modell.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>Bildansicht: Ziehen verschiebt das Bild, Mausrad oder + und - zoomen; der Teiler vergleicht vorher und nachher.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorgaben</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>Vorgaben: gespeicherte Einstellungen für Größe, Modell und Optionen wählen.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>Speichert die aktuellen Einstellungen als Vorgabe.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>Löscht die gewählte Vorgabe.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>Stellt die Einstellungen der gewählten Vorgabe wieder her.</translation>
    </message>
    <message>
        <source>SizeGroup_HINT</source>
        <translation>Neue Größe: die Größe des Ergebnisses in der gewählten Einheit.</translation>
    </message>
    <message>
        <source>New Size</source>
        <translation>Neue Größe</translation>
    </message>
    <message>
        <source>SizeResolution_HINT</source>
        <translation>Auflösung des Ergebnisses in Pixeln pro Zoll; rechnet Druckgrößen in Pixel um.</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>SizeHeight_HINT</source>
        <translation>Höhe des Ergebnisses; die Breite folgt, damit die Proportionen bleiben.</translation>
    </message>
    <message>
        <source>&amp;Height</source>
        <translation>&amp;Höhe</translation>
    </message>
    <message>
        <source>SizeWidth_HINT</source>
        <translation>Breite des Ergebnisses; die Höhe folgt, damit die Proportionen bleiben.</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>&amp;Width</source>
        <translation>&amp;Breite</translation>
    </message>
    <message>
        <source>SizeUnitList_HINT</source>
        <translation>Einheit der neuen Größe: Prozent, Pixel, Millimeter, Zentimeter oder Zoll.</translation>
    </message>
    <message>
        <source>Down size</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>ParamsGroup_HINT</source>
        <translation>Vergrößern: Modell und Glättung, wenn das Bild wächst.</translation>
    </message>
    <message>
        <source>Up size</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>NN_HINT</source>
        <translation>Modell der neuronalen Vergrößerung.</translation>
    </message>
    <message>
        <source>NN</source>
        <translation>NN</translation>
    </message>
    <message>
        <source>PHOTO_HINT</source>
        <translation>FOTO: für Fotografien; Texturen bleiben natürlich.</translation>
    </message>
    <message>
        <source>PHOTO</source>
        <translation>FOTO</translation>
    </message>
    <message>
        <source>UNI_HINT</source>
        <translation>UNI: für gemischte Inhalte wie Fotos mit Text oder Grafik.</translation>
    </message>
    <message>
        <source>UNI</source>
        <translation>UNI</translation>
    </message>
    <message>
        <source>HARD_HINT</source>
        <translation>HART: für scharfe Kanten, Zeichnungen und stark komprimierte Bilder.</translation>
    </message>
    <message>
        <source>HARD</source>
        <translation>HART</translation>
    </message>
    <message>
        <source>percent</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>Denoise</source>
        <translation>Entrauschen</translation>
    </message>
    <message>
        <source>DenoiseAmount_HINT</source>
        <translation>Entrauschen: wie stark Rauschen und Kompressionsartefakte geglättet werden; 0 lässt das Bild unverändert.</translation>
    </message>
    <message>
        <source>DescaleSharp_HINT</source>
        <translation>Schärfe: wie klar das verkleinerte Bild wirkt; höhere Werte erhalten mehr feine Details.</translation>
    </message>
    <message>
        <source>Sharp</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Smoothing_AI_HINT</source>
        <translation>Glättung: wie stark das Netz beim Vergrößern Rauschen und Kompressionsartefakte glättet; 0 erhält alle Details, die es findet.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>startTEXT</source>
        <translation>&lt;p&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;&lt;b&gt;Erste Schritte&lt;/b&gt;&lt;/FONT&gt;&lt;/p&gt;&lt;p&gt;Geben Sie die neue Breite oder Höhe oder den Prozentwert ein, wählen Sie Einheit und Auflösung, dann ein Modell (FOTO, UNI oder HART), und klicken Sie auf Ausführen. Anwenden übergibt das Ergebnis an das Dokument.&lt;/p&gt;&lt;p&gt;Zeigen Sie auf ein Bedienelement, um hier zu lesen, was es tut.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Diese Vorgabe überschreiben?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Diese Vorgabe löschen?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>Der Name einer Vorgabe darf weder „{;}“ noch „{=}“ noch „;version=1.0;“ enthalten.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Crop Tool</source>
        <translation>Freistellungswerkzeug</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Hand-Werkzeug</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Zoom-Werkzeug</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>CropTool_HINT</source>
        <translation>Freistellungswerkzeug: einen Rahmen um den Bildteil ziehen, der bleiben soll.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>Hand-Werkzeug: Ziehen verschiebt das Bild; Doppelklick passt es in die Ansicht ein.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>Zoom-Werkzeug: Klick vergrößert, Alt-Klick verkleinert; Doppelklick zeigt 100 %.</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>InterfaceScale</source>
        <translation>Oberflächengröße</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Oberflächendesign</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Anfangszoom</translation>
    </message>
    <message>
        <source>Fit to View</source>
        <translation>In Ansicht einpassen</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>Autorun mode</source>
        <translation>Automatische Vorschau</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Hinweisfeld</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Unter den Einstellungen</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Unter dem Bildfenster</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt verwendete Dateien</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Steuerleiste fixieren</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CTX:PresetsGrandisor</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>200% A</source>
        <translation>200 % A</translation>
    </message>
    <message>
        <source>200% B</source>
        <translation>200 % B</translation>
    </message>
    <message>
        <source>200% A Smoothing</source>
        <translation>200 % A Glättung</translation>
    </message>
    <message>
        <source>200% Universal</source>
        <translation>200 % Universal</translation>
    </message>
    <message>
        <source>400% A</source>
        <translation>400 % A</translation>
    </message>
    <message>
        <source>400% B</source>
        <translation>400 % B</translation>
    </message>
    <message>
        <source>400% Universal</source>
        <translation>400 % Universal</translation>
    </message>
    <message>
        <source>800% A</source>
        <translation>800 % A</translation>
    </message>
    <message>
        <source>800% B</source>
        <translation>800 % B</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50 %</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>W100mm Postcard A</source>
        <translation>B100mm Postkarte A</translation>
    </message>
    <message>
        <source>W100mm Postcard B</source>
        <translation>B100mm Postkarte B</translation>
    </message>
    <message>
        <source>W210mm A4 A</source>
        <translation>B210mm A4 A</translation>
    </message>
    <message>
        <source>W210mm A4 B</source>
        <translation>B210mm A4 B</translation>
    </message>
</context>
<context>
    <name>Grandisor</name>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Bildverarbeitung abbrechen?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>An error was detected while working with temporary file</source>
        <translation>Beim Arbeiten mit der temporären Datei ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>The result could not be written back to the document (error %1).</source>
        <translation>Das Ergebnis konnte nicht in das Dokument zurückgeschrieben werden (Fehler %1).</translation>
    </message>
    <message>
        <source>Please select all color channels,  except additional channels</source>
        <translation>Bitte wählen Sie alle Farbkanäle aus, außer den zusätzlichen Kanälen</translation>
    </message>
    <message>
        <source>The image could not be read from the host: its temporary file was missing or damaged.</source>
        <translation>Das Bild konnte nicht vom Host gelesen werden: seine temporäre Datei fehlte oder war beschädigt.</translation>
    </message>
    <message>
        <source>The image could not be read from the host: %1.</source>
        <translation>Das Bild konnte nicht vom Host gelesen werden: %1.</translation>
    </message>
    <message>
        <source>The result could not be written back to the document: %1.</source>
        <translation>Das Ergebnis konnte nicht in das Dokument zurückgeschrieben werden: %1.</translation>
    </message>
    <message>
        <source>The host could not hand over the image (error %1).</source>
        <translation>Der Host konnte das Bild nicht übergeben (Fehler %1).</translation>
    </message>
    <message>
        <source>The page could not be opened. You can copy its address and open it in your web browser:</source>
        <translation>Die Seite konnte nicht geöffnet werden. Sie können ihre Adresse kopieren und in Ihrem Webbrowser öffnen:</translation>
    </message>
</context>
</TS>
