<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Bitte ziehen Sie diese Datei in den Plug-in-Ordner von Photoshop oder Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>VemraStyle</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>MidStyle</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>DarkStyle</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernStyle</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>ModernGray</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Grau</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>%1 (too large for this screen)</source>
        <translation>%1 (zu groß für diesen Bildschirm)</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Frage, Warnung oder Meldung</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>ColorDialog</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Web Colors #</source>
        <translation>Webfarbe #</translation>
    </message>
    <message>
        <source>Current color</source>
        <translation>Aktuelle Farbe</translation>
    </message>
    <message>
        <source>Previous color</source>
        <translation>Vorherige Farbe</translation>
    </message>
    <message>
        <source>Before the previous color</source>
        <translation>Vorvorherige Farbe</translation>
    </message>
    <message>
        <source>Add to Custom Colors</source>
        <translation>Zu eigenen Farben hinzufügen</translation>
    </message>
    <message>
        <source>Custom colors</source>
        <translation>Eigene Farben</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Farbe wählen</translation>
    </message>
</context>
<context>
    <name>ColorDialogMenu</name>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>Lab</source>
        <translation>Lab</translation>
    </message>
    <message>
        <source>HSL</source>
        <translation>HSL</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>CMYK</source>
        <translation>CMYK</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Bildansicht wählen</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Original und Ergebnis vertauschen</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Hintergrundfarbe des Hauptfensters ändern</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t save</source>
        <translation>&amp;Nicht speichern</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t apply</source>
        <translation>&amp;Nicht übernehmen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>Ü&amp;bernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Möchten Sie die Änderungen speichern?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Möchten Sie die Änderungen übernehmen?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Möchten Sie die Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Möchten Sie die Änderungen an %1 übernehmen?</translation>
    </message>
</context>
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Bild öffnen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet ein Bild zur Bearbeitung. Ein Rechtsklick auf die Schaltfläche zeigt die zuletzt geöffneten Dateien.&lt;br&gt;Sie können das Bild auch in den Arbeitsbereich des Programms ziehen.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Bild speichern unter</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Bild speichern unter&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet den Dialog &lt;b&gt;Speichern unter&lt;/b&gt;, um das bearbeitete Bild zu speichern.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Drucken&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet den Dialog &lt;b&gt;Drucken&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Hilfe&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Hilfedateien werden bei der Installation des Programms auf Ihren Computer kopiert.&lt;br&gt;Drücken Sie diese Schaltfläche, um die Hilfe des Programms zu öffnen. Die Taste dafür ist &lt;b&gt;F1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>Über das Programm</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Über das Programm&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet das Fenster &lt;b&gt;Über&lt;/b&gt; mit der Version des Programms, seiner Lizenz und dem Kontakt zu seinen Herstellern.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Übernehmen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche übernimmt das Ergebnis in das Bild und schließt das Plug-in.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Einstellungen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet den Dialog &lt;b&gt;Einstellungen&lt;/b&gt;, in dem Sie die Optionen des Programms ändern.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Starten&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche startet die Bearbeitung mit den aktuellen Einstellungen.&lt;br&gt;Wenn Sie andere Parameter ändern, drücken Sie die Schaltfläche erneut, damit das Bild mit den neuen Einstellungen bearbeitet wird.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Abbrechen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Klicken Sie auf die Schaltfläche, um das Plug-in zu schließen, ohne die Änderungen zu speichern.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Rückgängig&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mit der Schaltfläche machen Sie den letzten Schritt rückgängig, auch mehrere Schritte nacheinander.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Wiederholen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mit der Schaltfläche stellen Sie den zuletzt rückgängig gemachten Schritt wieder her, auch mehrere Schritte nacheinander.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Stapelverarbeitung</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Stapelverarbeitung&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Schaltfläche öffnet den Dialog &lt;b&gt;Stapelverarbeitung&lt;/b&gt;, um eine Reihe von Bildern automatisch zu bearbeiten.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Teilen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mit der Schaltfläche veröffentlichen Sie Bilder aus dem Programm in sozialen Netzwerken.</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
</context>
<context>
    <name>Measure</name>
    <message>
        <source>pixels</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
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
        <source>points</source>
        <translation>Punkt</translation>
    </message>
    <message>
        <source>picas</source>
        <translation>Pica</translation>
    </message>
    <message>
        <source>percent</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>px</source>
        <comment>Short</comment>
        <translation>px</translation>
    </message>
    <message>
        <source>in</source>
        <comment>Short</comment>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>mm</source>
        <comment>Short</comment>
        <translation>mm</translation>
    </message>
    <message>
        <source>cm</source>
        <comment>Short</comment>
        <translation>cm</translation>
    </message>
    <message>
        <source>pt</source>
        <comment>Short</comment>
        <translation>pt</translation>
    </message>
    <message>
        <source>pc</source>
        <comment>Short</comment>
        <translation>pc</translation>
    </message>
</context>
<context>
    <name>Vemra::DataView::Navigator</name>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>Klicken oder ziehen Sie im Bild, um den gezeigten Ausschnitt zu wählen; den Zoom stellen Sie darunter ein.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigator</translation>
    </message>
    <message>
        <source>Fit image</source>
        <translation>Bild einpassen</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Skalierung</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Vergrößern</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;font color=#18115A&gt;Benachrichtigungen&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Öffnet die Benachrichtigungsleiste mit den neuesten Nachrichten über das Programm.</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Stopp</translation>
    </message>
</context>
</TS>
