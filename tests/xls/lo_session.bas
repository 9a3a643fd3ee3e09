REM One LibreOffice run that carries out the jobs a test hands it, batch after batch.
REM Serve(folder) waits for folder/jobs-1.txt, carries out its lines, writes what each said to
REM folder/jobs-1.out and then folder/jobs-1.done, waits for jobs-2.txt, and so on, until a line
REM says quit or no batch comes for ten minutes. A line is fields split by tabs:
REM   convert SOURCE TARGET FILTER      the file stored with the filter
REM   edit SOURCE TARGET EDIT ARGS...   the file edited, stored as BIFF8; EDIT one of
REM       rows-insert SHEET INDEX COUNT, rows-remove SHEET INDEX COUNT,
REM       columns-insert SHEET INDEX COUNT, columns-remove SHEET INDEX COUNT,
REM       sheet-insert NAME POSITION, name-remove NAME
REM   view SOURCE TARGET                the file recalculated, stored as OpenDocument (.ods:
REM                                     the flat file leaves notes out)
REM   quit

Sub Serve(folder As String)
  Dim batch As Long
  batch = 1
  Do
    Dim jobs As String
    jobs = folder & "/jobs-" & batch
    Dim waited As Long
    waited = 0
    Do While Not FileExists(ConvertToURL(jobs & ".txt"))
      Wait 50
      waited = waited + 1
      If waited > 12000 Then GoTo Finished
    Loop
    Dim quit As Boolean
    quit = False
    Dim inFile As Integer, outFile As Integer
    inFile = FreeFile
    Open jobs & ".txt" For Input As #inFile
    outFile = FreeFile
    Open jobs & ".out" For Output As #outFile
    Do While Not EOF(inFile)
      Dim line As String
      Line Input #inFile, line
      If line = "quit" Then
        quit = True
      ElseIf line <> "" Then
        Print #outFile, DoJob(line)
      End If
    Loop
    Close #inFile
    Close #outFile
    Dim doneFile As Integer
    doneFile = FreeFile
    Open jobs & ".done" For Output As #doneFile
    Close #doneFile
    If quit Then GoTo Finished
    batch = batch + 1
  Loop
Finished:
  StarDesktop.terminate()
End Sub

Function Opened(path As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "Hidden"
  args(0).Value = True
  Opened = StarDesktop.loadComponentFromURL(ConvertToURL(path), "_blank", 0, args())
End Function

Sub Store(doc, path As String, filter As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "FilterName"
  args(0).Value = filter
  doc.storeToURL(ConvertToURL(path), args())
End Sub

REM "ok" and the job, or what went wrong.
Function DoJob(line As String) As String
  Dim doc As Object
  On Error GoTo Failed
  Dim f
  f = Split(line, Chr(9))
  doc = Opened(f(1))
  If IsNull(doc) Then
    DoJob = "not opened: " & line
    Exit Function
  End If
  Select Case f(0)
    Case "convert"
      Store(doc, f(2), f(3))
    Case "edit"
      Select Case f(3)
        Case "rows-insert"
          doc.Sheets.getByName(f(4)).Rows.insertByIndex(CLng(f(5)), CLng(f(6)))
        Case "rows-remove"
          doc.Sheets.getByName(f(4)).Rows.removeByIndex(CLng(f(5)), CLng(f(6)))
        Case "columns-insert"
          doc.Sheets.getByName(f(4)).Columns.insertByIndex(CLng(f(5)), CLng(f(6)))
        Case "columns-remove"
          doc.Sheets.getByName(f(4)).Columns.removeByIndex(CLng(f(5)), CLng(f(6)))
        Case "sheet-insert"
          doc.Sheets.insertNewByName(f(4), CInt(f(5)))
        Case "name-remove"
          doc.NamedRanges.removeByName(f(4))
        Case Else
          Error 5
      End Select
      Store(doc, f(2), "MS Excel 97")
    Case "view"
      doc.calculateAll()
      Store(doc, f(2), "calc8")
    Case Else
      Error 5
  End Select
  doc.close(True)
  DoJob = "ok " & line
  Exit Function
Failed:
  DoJob = "failed (" & Error$ & "): " & line
  On Error Resume Next
  If Not IsNull(doc) Then doc.close(True)
End Function
